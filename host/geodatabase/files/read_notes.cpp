#include "host/geodatabase/files/read_notes.h"

#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::size_t kMostNotesPerFile = 20;

}  // namespace

ReadNotes::~ReadNotes() {
  if (count_ > kMostNotesPerFile && notes_)
    notes_->push_back(
        Format(u"%s more values of \"%s\" were changed as they were %s.", count_ - kMostNotesPerFile, file_, done_));
}

void ReadNotes::Note(std::int64_t id, const String& what) {
  if (++count_ <= kMostNotesPerFile && notes_) notes_->push_back(Format(u"%s %s of \"%s\": %s", row_, id, file_, what));
}

void ReadNotes::NoteOfFile(const String& what) {
  if (notes_) notes_->push_back(Format(u"In \"%s\", %s", file_, what));
}

String BrokenTextNote(const String& field) {
  return Format(
      u"the text of \"%s\" holds bytes that are not UTF-8, which were read as the replacement character "
      u"U+FFFD.",
      field);
}

String UnfitNumberNote(const String& field, const String& value, FieldType type) {
  const StringView held = type == FieldType::Short  ? u"16-bit integers"
                          : type == FieldType::Long ? u"32-bit integers"
                          : type == FieldType::Float ? u"single-precision numbers"
                                                     : u"double-precision numbers";
  return Format(u"the value of \"%s\", \"%s\", does not fit the field, which holds %s, and was read as none.", field,
                value, held);
}

String NearZeroNote(const String& field, const String& value) {
  return Format(u"the value of \"%s\", \"%s\", is too near 0 for the field, which holds single-precision numbers, and "
                u"was read as 0.",
                field, value);
}

}  // namespace trellion::gdb
