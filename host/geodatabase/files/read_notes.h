#pragma once

#include <cstdint>

#include "host/api/fields.h"
#include "platform/text.h"

/// The warnings of the values of a file that were changed as they were read or written, by row and field.
namespace trellion::gdb {

/// The notes of one file, a few of them when many values changed, and one that counts the rest.
class ReadNotes {
 public:
  /// `done` says what was done to the values: they were read, or written. `row` names a row: a feature, or a record.
  ReadNotes(StringView file, StringArray* notes, StringView done = u"read", StringView row = u"Feature")
      : file_(file), notes_(notes), done_(done), row_(row) {}
  ReadNotes(const ReadNotes&) = delete;
  ReadNotes& operator=(const ReadNotes&) = delete;
  ~ReadNotes();

  void Note(std::int64_t id, const String& what);
  /// Of the file as a whole, such as of its fields, which is told whatever the count of the notes of its values.
  void NoteOfFile(const String& what);

 private:
  const String file_;
  StringArray* notes_;
  const String done_;
  const String row_;
  std::size_t count_ = 0;
};

/// What is said of a text that is not UTF-8.
String BrokenTextNote(const String& field);

/// What is said of a value, as the file writes it, that is no number that a field of `type`, one of numbers, holds.
String UnfitNumberNote(const String& field, const String& value, FieldType type);

/// What is said of a value, as the file writes it, so near 0 that a field of single-precision numbers holds it as 0.
String NearZeroNote(const String& field, const String& value);

}  // namespace trellion::gdb
