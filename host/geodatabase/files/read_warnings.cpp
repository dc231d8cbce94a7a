#include "host/geodatabase/files/read_warnings.h"

#include <ogrsf_frmts.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "host/geodatabase/files/json_properties.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::size_t kMostNotesPerFile = 20;

constexpr std::string_view kJsonNul = "\\u0000";

// The bytes of a JSON file when they hold a NUL character, else none.
std::string JsonWithNul(StringView file) {
  std::string bytes;
  if (FAILED(ReadFile(file, &bytes)) || bytes.find(kJsonNul) == std::string::npos) return {};
  return bytes;
}

// A name as it would be written in JSON, so that a NUL in it shows.
String Escaped(const std::string& name) {
  std::string shown;
  for (const char c : name) c == '\0' ? shown += kJsonNul : shown += c;
  return FromUtf8(shown);
}

}  // namespace

ReadNotes::~ReadNotes() {
  if (count_ > kMostNotesPerFile && notes_)
    notes_->push_back(Format(u"%s more values of \"%s\" were changed as they were %s.", count_ - kMostNotesPerFile, file_, done_));
}

void ReadNotes::Note(std::int64_t id, const String& what) {
  if (++count_ <= kMostNotesPerFile && notes_) notes_->push_back(Format(u"Feature %s of \"%s\": %s", id, file_, what));
}

void NoteClampedIntegers(const OGRFeature& feature, std::int64_t id, ReadNotes& notes) {
  constexpr auto kLowest = std::numeric_limits<GIntBig>::min(), kHighest = std::numeric_limits<GIntBig>::max();
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTInteger64 || !feature.IsFieldSetAndNotNull(i)) continue;
    const GIntBig value = feature.GetFieldAsInteger64(i);
    if (value != kLowest && value != kHighest) continue;
    notes.Note(id, Format(u"the value of \"%s\" lies outside the range of 64-bit integers, and was read as %s.",
                          FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef()), ToString(std::int64_t{value})));
  }
}

void NoteInfiniteReals(const OGRFeature& feature, std::int64_t id, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTReal || !feature.IsFieldSetAndNotNull(i)) continue;
    const double value = feature.GetFieldAsDouble(i);
    if (!std::isinf(value)) continue;
    notes.Note(id, Format(u"the value of \"%s\" lies outside the range of double-precision numbers, and was read as %s.",
                          FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef()), value > 0 ? u"infinity" : u"minus infinity"));
  }
}

bool IsJsonFile(StringView file) {
  return HasExtension(file, u"geojson") || HasExtension(file, u"json") || HasExtension(file, u"geojsonl") ||
         HasExtension(file, u"geojsons");
}

HRESULT CheckJsonFile(StringView file, std::int64_t* records) {
  std::string bytes;
  RETURN_IF_FAILED(ReadFile(file, &bytes));
  *records = CountJsonRecords(bytes);
  if (bytes.find(kJsonNul) == std::string::npos) return S_OK;
  std::optional<std::pair<std::int64_t, String>> cut;
  ForEachJsonProperty(bytes, [&](const JsonProperty& property) {
    if (!cut && property.name.find('\0') != std::string::npos) cut.emplace(property.feature, Escaped(property.name));
  });
  if (!cut) return S_OK;
  return Failure(E_FAIL, Format(u"Cannot read \"%s\": feature %s has a property named \"%s\", and a field name "
                                u"cannot hold a NUL character. Rename the property.",
                                file, cut->first, cut->second));
}

void NoteCutTexts(StringView file, ReadNotes& notes) {
  ForEachJsonProperty(JsonWithNul(file), [&](const JsonProperty& property) {
    if (property.text && property.text->find('\0') != std::string::npos)
      notes.Note(property.feature,
                 Format(u"the text of \"%s\" holds a NUL character, and was cut at it.", FromUtf8(property.name)));
  });
}

}  // namespace trellion::gdb
