/*
 * Collects and words the warnings about values that change as a file is read or written. Notes of
 * single values go to the caller's list at once, up to a limit, while those of empty shapes and of
 * shapes filled with zeros are only tallied, and the destructor turns the tallies into one note
 * each. The list must therefore outlive the object, and is complete only once the object is gone.
 * The free functions word a note or adjust a shape and return text, leaving it to their caller to
 * record it.
 */
#include "host/geodatabase/files/read_notes.h"

#include <cstdlib>

#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::size_t kMostNotesPerFile = 20;
// Of the shapes that lack heights, after the first, this many are named; the rest are counted.
constexpr std::size_t kNamedFilledShapes = 3;

// Joins the ids as a sentence would: 4, 7 and 9 for three, 4 and 7 for two, the id alone for one,
// and an empty text for none.
String FeatureList(const std::vector<std::int64_t>& ids) {
  StringArray names;
  for (const std::int64_t id : ids) names.push_back(Format(u"%s", id));
  if (names.size() < 2) return Join(names, u"");
  const String last = names.back();
  names.pop_back();
  return Format(u"%s and %s", Join(names, u", "), last);
}

}  // namespace

// Writes the tallies after the notes already in the list: empty shapes, filled shapes, then the
// count of notes held back. It names the file by the value that file_ has at this point, so a
// later NameSource changes these notes too.
ReadNotes::~ReadNotes() {
  if (empty_shapes_ > 0 && notes_) {
    String note = Format(u"%s %s of \"%s\": the shape of \"%s\" is empty, and was %s as none.", row_,
                         first_empty_shape_, file_, empty_shapes_field_, done_);
    if (empty_shapes_ == 2) note += u" So was one more of the field.";
    if (empty_shapes_ > 2) note += Format(u" So were %d more of the field.", empty_shapes_ - 1);
    notes_->push_back(std::move(note));
  }
  if (filled_shapes_ > 0 && notes_) {
    const std::int64_t others = filled_shapes_ - 1;
    String note = Format(u"%s %s of \"%s\": its shape of \"%s\" has no %s, which the shapes of the table have, so "
                         u"they were %s as 0.",
                         row_, first_filled_.front(), file_, filled_field_, filled_missing_, done_);
    // The first id already opens the note, so it is skipped here. With five filled shapes, four
    // ids were kept: others is 4, three are named, and the note calls them the first of the four.
    const std::vector<std::int64_t> named(first_filled_.begin() + 1, first_filled_.end());
    const bool all_named = static_cast<std::int64_t>(named.size()) == others;
    if (others == 1) note += Format(u" So were those of one more of the field, feature %s.", named.front());
    if (others > 1)
      note += Format(u" So were those of %d more of the field, %sfeatures %s.", others,
                     all_named ? u"" : u"the first of them ", FeatureList(named));
    notes_->push_back(std::move(note));
  }
  // With 25 changed values, 20 have notes of their own and this one tells of 5 more.
  if (count_ > kMostNotesPerFile && notes_)
    notes_->push_back(
        Format(u"%s more values of \"%s\" were changed as they were %s.", count_ - kMostNotesPerFile, file_, done_));
}

// The count goes on past the limit, since the destructor derives from it how many notes were held
// back.
void ReadNotes::Note(std::int64_t id, const String& what) {
  if (++count_ <= kMostNotesPerFile && notes_) notes_->push_back(Format(u"%s %s of \"%s\": %s", row_, id, file_, what));
}

// Only the first call's feature and field are kept; later calls just add to the count.
void ReadNotes::NoteEmptyShape(std::int64_t id, const String& field) {
  if (empty_shapes_++ > 0) return;
  first_empty_shape_ = id;
  empty_shapes_field_ = field;
}

void ReadNotes::NoteFilledShape(std::int64_t id, const String& field, const String& missing) {
  if (filled_shapes_++ == 0) {
    filled_field_ = field;
    filled_missing_ = missing;
  }
  // The size is tested before the id is added, so up to four are kept: the one that opens the note
  // and the three named after it.
  if (first_filled_.size() <= kNamedFilledShapes) first_filled_.push_back(id);
}

// Leaves count_ alone, so it uses up none of the room for notes of values.
void ReadNotes::NoteOfFile(const String& what) {
  if (notes_) notes_->push_back(Format(u"In \"%s\", %s", file_, what));
}

String BooleanFieldNote(const String& field) {
  return Format(u"the field \"%s\" holds booleans, which are kept as the integers 0 and 1.", field);
}

String BrokenTextNote(const String& field) {
  return Format(
      u"the text of \"%s\" holds bytes that are not UTF-8, which were read as the replacement character "
      u"U+FFFD.",
      field);
}

// `wide` is tested first and so overrides `type`. A type other than the three named here is
// described as double precision.
String UnfitNumberNote(const String& field, const String& value, FieldType type, bool wide) {
  const StringView held = wide                       ? u"64-bit integers"
                          : type == FieldType::Short ? u"16-bit integers"
                          : type == FieldType::Long  ? u"32-bit integers"
                          : type == FieldType::Float ? u"single-precision numbers"
                                                     : u"double-precision numbers";
  return Format(u"the value of \"%s\", \"%s\", does not fit the field, which holds %s, and was read as none.", field,
                value, held);
}

// The sign is written apart from the digits because division would lose it: an offset of -30 has 0
// whole hours, yet must read UTC-00:30. Likewise -330 gives UTC-05:30.
String OffsetNote(const String& field, int offset) {
  return Format(u"the time of \"%s\" is given at UTC%s%02d:%02d, and was read as the time of day it gives, without the "
                u"offset.",
                field, offset > 0 ? u"+" : u"-", std::abs(offset) / 60, std::abs(offset) % 60);
}

String LeapSecondNote(const String& field) {
  return Format(u"the time of \"%s\" falls in a 60th second, and was read as 59.999 seconds.", field);
}

String FinerTimeNote(const String& field, Date read) {
  // A date without a calendar time is written from a default SystemTime, so that the note is still
  // given.
  const SystemTime time = CalendarTime(read).value_or(SystemTime{});
  return Format(
      u"the time of \"%s\" is given to a fraction of a millisecond, and was read to the nearest one, as "
      u"%04d-%02d-%02dT%02d:%02d:%02d.%03d.",
      field, time.year, time.month, time.day, time.hour, time.minute, time.second, time.millisecond);
}

String InexactIntegerNote(const String& field, std::int64_t value) {
  return Format(u"the value of \"%s\", %s, lies beyond 2^53, where double-precision numbers do not hold every integer, "
                u"so the field is read as text.",
                field, ToString(value));
}

String RoundedIntegerNote(const String& field, const String& written, const String& read) {
  return Format(
      u"the value of \"%s\", %s, lies beyond 2^53, where double-precision numbers do not hold every integer, "
      u"and was read as %s.",
      field, written, read);
}

// What is lost is worked out before the flags change, as the note depends on the shape as it came.
// The values are set to 0 as well as the flags cleared, so no stale height or measure stays in the
// points.
String LeaveOutDimensions(Shape& shape, const GeometryDef& def) {
  StringArray lost;
  if (shape.has_z && !def.has_z) lost.push_back(u"heights (z)");
  if (shape.has_m && !def.has_m) lost.push_back(u"measures (m)");
  if (lost.empty()) return {};
  for (Coordinate& point : shape.points) {
    if (!def.has_z) point.z = 0;
    if (!def.has_m) point.m = 0;
  }
  shape.has_z &= def.has_z;
  shape.has_m &= def.has_m;
  return Format(u"its shape has %s, which the shapes of the table do not have, so they were left out.",
                Join(lost, u" and "));
}

String FillInDimensions(Shape& shape, const GeometryDef& def) {
  StringArray missing;
  if (def.has_z && !shape.has_z) missing.push_back(u"heights (z)");
  if (def.has_m && !shape.has_m) missing.push_back(u"measures (m)");
  // An empty shape has no points to fill, so it is returned with its flags unchanged and with
  // nothing to tell.
  if (missing.empty() || shape.IsEmpty()) return {};
  for (Coordinate& point : shape.points) {
    // A dimension that the shape already has keeps its values; the flags must stay as they came
    // until the loop ends, or nothing would be filled.
    if (!shape.has_z && def.has_z) point.z = 0;
    if (!shape.has_m && def.has_m) point.m = 0;
  }
  shape.has_z |= def.has_z;
  shape.has_m |= def.has_m;
  // Joined with "or" to follow the "has no" in the note that the destructor writes.
  return Join(missing, u" or ");
}

String NearZeroNote(const String& field, const String& value) {
  return Format(u"the value of \"%s\", \"%s\", is too near 0 for the field, which holds single-precision numbers, and "
                u"was read as 0.",
                field, value);
}

// Widening a float to a double is exact, so the cast adds no rounding of its own to the number
// told.
String RoundedFloatNote(const String& field, const String& value, float read) {
  return Format(u"the value of \"%s\", \"%s\", is more precise than the field, which holds single-precision numbers, "
                u"and was read as %s.",
                field, value, ToString(static_cast<double>(read)));
}

}  // namespace trellion::gdb
