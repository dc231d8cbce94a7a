#include "host/geodatabase/files/read_warnings.h"

#include <ogrsf_frmts.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::size_t kMostNotesPerFile = 20;

// The texts of a JSON file as they stand, with each number outside them made 0: their values do not matter here, and
// one beyond the range of doubles would stop the parse.
std::string WithNumbersAsZero(const std::string& bytes) {
  std::string kept;
  kept.reserve(bytes.size());
  bool in_text = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_text) {
      kept += c;
      if (c == '\\' && i + 1 < bytes.size()) kept += bytes[++i];
      else if (c == '"') in_text = false;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      kept += '0';
      while (i + 1 < bytes.size() && std::string_view("0123456789.eE+-").find(bytes[i + 1]) != std::string_view::npos) ++i;
    } else {
      kept += c;
      in_text = c == '"';
    }
  }
  return kept;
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

void NoteCutTexts(StringView file, ReadNotes& notes) {
  std::string bytes;
  if (FAILED(ReadFile(file, &bytes)) || bytes.find("\\u0000") == std::string::npos) return;
  const nlohmann::json document = nlohmann::json::parse(WithNumbersAsZero(bytes), nullptr, false);
  if (!document.is_object()) return;
  const auto note = [&](std::int64_t id, const nlohmann::json& feature) {
    if (!feature.is_object() || !feature.contains("properties") || !feature["properties"].is_object()) return;
    for (const auto& [name, value] : feature["properties"].items()) {
      if (value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos)
        notes.Note(id, Format(u"the text of \"%s\" holds a NUL character, and was cut at it.", FromUtf8(name)));
    }
  };
  if (!document.contains("features")) return note(1, document);
  if (!document["features"].is_array()) return;
  std::int64_t id = 0;
  for (const nlohmann::json& feature : document["features"]) note(++id, feature);
}

}  // namespace trellion::gdb
