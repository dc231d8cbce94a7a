#include "host/geodatabase/files/read_warnings.h"

#include <ogrsf_frmts.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::size_t kMostNotesPerFile = 20;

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

void NoteCutTexts(StringView file, ReadNotes& notes) {
  std::string bytes;
  if (FAILED(ReadFile(file, &bytes)) || bytes.find("\\u0000") == std::string::npos) return;
  const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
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
