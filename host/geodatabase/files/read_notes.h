#pragma once

#include <cstdint>
#include <vector>

#include "host/api/fields.h"
#include "host/api/shape.h"
#include "platform/date.h"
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
  /// Of a shape of `field` that is empty, such as POINT EMPTY, which a field of shapes holds as none: told once, at the
  /// end, naming the first such feature and counting the others.
  void NoteEmptyShape(std::int64_t id, const String& field);
  /// Of a shape of `field` without the heights or measures, `missing`, that the shapes of the table have, which were
  /// given 0: told once, at the end, naming the first few such features and counting the others.
  void NoteFilledShape(std::int64_t id, const String& field, const String& missing);
  /// Names the source as the notes that follow do, such as the table of a file that holds several.
  void NameSource(StringView source) { file_ = source; }

 private:
  String file_;
  StringArray* notes_;
  const String done_;
  const String row_;
  std::size_t count_ = 0;
  String empty_shapes_field_;
  std::int64_t first_empty_shape_ = 0;
  std::int64_t empty_shapes_ = 0;
  String filled_field_;
  String filled_missing_;
  std::vector<std::int64_t> first_filled_;
  std::int64_t filled_shapes_ = 0;
};

/// What is said of a text that is not UTF-8.
String BrokenTextNote(const String& field);

/// What is said of a field of booleans, such as GeoJSON's true and false or a GeoPackage's BOOLEAN, which a table holds
/// in a field of 16-bit integers, as 1 and 0.
String BooleanFieldNote(const String& field);

/// What is said of a value, as the file writes it, that is no number that a field of `type`, one of numbers, holds.
/// `wide` tells a field of the file that holds 64-bit integers, whichever type its values are read as.
String UnfitNumberNote(const String& field, const String& value, FieldType type, bool wide = false);

/// What is said of a time given at an offset from UTC, in minutes, which a date does not keep.
String OffsetNote(const String& field, int offset);

/// What is said of a time in a 60th second, read as the end of the 59th.
String LeapSecondNote(const String& field);

/// What is said of a time given to a fraction of a millisecond, read as `read`, the nearest one.
String FinerTimeNote(const String& field, Date read);

/// What is said of the first integer of a field beyond 2^53, for which the field is read as text.
String InexactIntegerNote(const String& field, std::int64_t value);

/// What is said of an integer beyond 2^53, as written, in a field of reals, which holds `read`, another integer.
String RoundedIntegerNote(const String& field, const String& written, const String& read);

/// Takes out of `shape` the heights (z) and measures (m) that the shapes of the table, as `def` gives them, do not
/// have, and gives what is said of it; empty where it has none.
String LeaveOutDimensions(Shape& shape, const GeometryDef& def);

/// Gives `shape` a height (z) or measure (m) of 0 at each point where it lacks those that the shapes of the table, as
/// `def` gives them, have, and names what it lacked, such as "heights (z)"; empty where it lacked none.
String FillInDimensions(Shape& shape, const GeometryDef& def);

/// What is said of a value, as the file writes it, so near 0 that a field of single-precision numbers holds it as 0.
String NearZeroNote(const String& field, const String& value);

/// What is said of a value, as the file writes it, that a field of single-precision numbers holds as `read`, the
/// nearest that it holds.
String RoundedFloatNote(const String& field, const String& value, float read);

}  // namespace trellion::gdb
