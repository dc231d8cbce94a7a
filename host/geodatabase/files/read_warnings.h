#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/api/tables.h"
#include "host/geodatabase/files/read_notes.h"
#include "platform/result.h"
#include "platform/text.h"

class OGRFeature;
class OGRFeatureDefn;
class OGRLayer;
class OGRFieldDefn;

/// What GDAL changes of a value as it reads one, told by row and field so that nothing changes without a word, and
/// what it would lose, refused.
namespace trellion::gdb {

/// Whether GDAL reads the file as GeoJSON or as a sequence of GeoJSON features, by its extension.
bool IsJsonFile(StringView file);
/// Fails when a property of a JSON file is named with a NUL character: GDAL cuts the name there, and keeps one value of
/// the properties whose names then agree. Gives how many values the file holds at its top, each a feature where they
/// are more than one.
HRESULT CheckJsonFile(StringView file, std::int64_t* records);

/// Fails where a shapefile has no .shx, without which GDAL cannot open it, and says so in words that a user can act on.
HRESULT CheckShapefileIndex(StringView file);

/// Fails where a shapefile has a .prj beside it that is not a coordinate system that can be read, which GDAL would drop
/// without a word, reading the shapes as having none, or fail on in its own words, naming the .shp.
HRESULT CheckCoordinateSystemFile(StringView file);

/// Whether a dBASE table, or a shapefile's, holds every record that its header counts, or cannot be told: GDAL may fail
/// on one that does not as it opens it, where it looks at the values to tell the types of its fields.
bool HoldsCountedRecords(StringView file);

/// Fails where GDAL would read fewer values of a shapefile or a dBASE table than it holds, without a word, or fail on
/// one in its own words: a shapefile without its .dbf, or with one that is not a dBASE table, whose shapes it reads
/// without the values of their fields; a .dbf whose header counts more records than it holds, or fewer, when it passes
/// over the rest; a .shx that counts another number of shapes than the .dbf rows, or tells of shapes beyond the end of
/// the .shp. Its fields can still be read, so that it can be replaced.
HRESULT CheckFolderTableRows(StringView file);

/// Whether GDAL reads the file as text in delimited fields, by its extension.
bool IsDelimitedText(StringView file);

/// A quoted value of a delimited text with a line break written otherwise than as an LF, such as a CR LF, which GDAL
/// reads as one, as it reads the value line by line and joins the lines with LFs.
struct WrittenLineBreaks {
  std::int64_t record = 0;  ///< Counted from 1 after the header, as GDAL counts the features.
  std::int64_t line = 0;    ///< Where the value begins.
  std::size_t column = 0;
  std::string written;  ///< The value as the file writes it, without its quotes.
  std::string read;     ///< The value as GDAL reads it.
};

/// A value of a delimited text written as an empty text in quotes, "", which GDAL reads as an empty value, as none.
struct QuotedEmptyText {
  std::int64_t record = 0;  ///< Counted from 1 after the header, as GDAL counts the features.
  std::size_t column = 0;
};

/// What is told of a delimited text as a whole once it is read, found as it is checked.
struct DelimitedTextNotes {
  StringArray header;                  ///< The names of its fields, as the header writes them.
  std::int64_t short_line = 0;         ///< The first line with fewer values than the header names fields, where one is.
  std::int64_t short_lines = 0;        ///< How many lines have fewer.
  std::int64_t stray_quote_line = 0;   ///< The first line with a quote within a value, where one is.
  std::int64_t stray_quote_lines = 0;  ///< How many lines have one.
  std::vector<WrittenLineBreaks> line_breaks;  ///< In the order of their records.
  std::vector<QuotedEmptyText> empty_texts;    ///< In the order of their records.
};

/// Fails when a delimited text holds a value that GDAL would lose: a NUL character, at which it ends the line, losing
/// the fields after it and, within quotes, the rows after it; a value beyond the fields that the header names; or a
/// quote that is never closed, after which it reads the rest of the file as one value. Tells whether a value may be a
/// number written with a leading zero, which `HasLeadingZero` then tells for sure; where the header names a single
/// field, gives in `one_column` the bytes that GDAL reads in place of the file's, as `NameSecondField` makes them; and
/// gives in `told` what `NoteDelimitedText` says of the file.
HRESULT CheckDelimitedText(StringView file, bool* leading_zeros, std::string* one_column, DelimitedTextNotes* told);

/// Notes each field of a delimited text, read as `layout`, that its header leaves unnamed, which GDAL names by its
/// place, the lines with fewer values than the header names fields, whose missing ones it reads as none, and the lines
/// with a quote within a value, which it reads as quoting and leaves out.
void NoteDelimitedText(const DelimitedTextNotes& told, const OGRFeatureDefn& layout, ReadNotes& notes);

/// GDAL takes a delimited text only where its header names two fields or more, though it passes over a last one with
/// no name, as it writes a file of one column itself. Where the header of the text `bytes` names a single field, puts
/// a separator after it, and tells that it did.
bool NameSecondField(StringView file, std::string& bytes);

/// The failure where GDAL cannot open a delimited text: why, in words of our own, where its first line, which names
/// the fields, is empty; else GDAL's.
HRESULT DelimitedTextOpenFailure(StringView file);

/// Fails when a value of a column of shapes in well-known text of a delimited text, which GDAL reads as the shape of
/// its row, is not one that it can read: it would read the row without a shape, and the column as no field. `typed`
/// is the file's layer as it is read, without those columns, from `read_path`: the file, or a copy read in its place.
HRESULT CheckShapeTexts(StringView file, const std::string& read_path, OGRLayer& typed);

/// Whether a number is written with a leading zero, as a code such as 01234 is, which a number would not keep: a lone
/// 0 and 0.5 are not.
bool HasLeadingZero(std::string_view number);

/// Whether a number is written as an integer beyond 2^53, where a double may not be it, with any blanks and sign.
bool IsIntegerBeyondExact(std::string_view number);

/// What is said of a field read as text since `value`, a number, is written with a leading zero.
String LeadingZeroNote(const String& field, const String& value);

/// The integers of a JSON file beyond the 64-bit range, which GDAL clamps to its ends, as they are written.
class WrittenIntegers {
 public:
  explicit WrittenIntegers(StringView file) : file_(file) {}

  /// The integer as written where it lies beyond the 64-bit range, Infinity or -Infinity as written, a number as
  /// written that lies nearer 0 than the smallest double, or the text of a time given to a fraction of a millisecond,
  /// else empty.
  /// Reads the file when first asked.
  std::string_view Find(std::int64_t id, const std::string& name);
  /// The integer as written where it lies beyond 2^53, where a double may not be it, else empty.
  /// Reads the file when first asked.
  std::string_view FindBeyondExact(std::int64_t id, const std::string& name);
  /// Whether the file was read whole, so that an integer that `Find` does not know is written as GDAL read it.
  bool IsWhole() const { return whole_; }

 private:
  void Read();

  const String file_;
  bool read_ = false, whole_ = false;
  std::map<std::pair<std::int64_t, std::string>, std::string> values_, beyond_exact_;
};

/// The numbers of a JSON file as it writes them, of the properties that are read as text: GDAL gives each as the
/// number that it read, so that -0 and 1.50 became 0 and 1.5.
class WrittenNumbers {
 public:
  /// Of the properties named in `names` alone.
  WrittenNumbers(StringView file, std::set<std::string, std::less<>> names) : file_(file), names_(std::move(names)) {}

  /// The number as written of the property `name` of feature `id`, counted from 1, where the file writes one there,
  /// else empty. Reads the file when first asked, and parses it only where it may write such a number.
  std::string_view Find(std::int64_t id, const std::string& name);

 private:
  const String file_;
  const std::set<std::string, std::less<>> names_;
  bool read_ = false;
  std::map<std::pair<std::int64_t, std::string>, std::string> values_;
};

/// The values of a dBASE table, or a shapefile's, as the file writes them: GDAL reads a field of integers that does
/// not fit 64-bit ones as one of reals, which would round those beyond 2^53.
class WrittenDbaseValues {
 public:
  explicit WrittenDbaseValues(StringView file) : file_(file) {}

  /// The value of `field`, counted from 0, in `record`, counted from 1, without the blanks around it; empty where there
  /// is none.
  /// Reads the layout of the file when first asked.
  std::string Find(std::int64_t record, int field);
  /// The same, valid until another record is read.
  std::string_view Value(std::int64_t record, int field);
  /// Whether the file writes the values of `field` as numbers.
  bool IsNumeric(int field);
  /// Whether `field` is one of texts.
  bool IsText(int field);
  /// Whether `field` is one of dates.
  bool IsDate(int field);
  /// How many blanks the value of `field` in `record` begins with; none where it is blank.
  std::size_t LeadingBlanks(std::int64_t record, int field);

 private:
  struct Place {
    std::int64_t offset = 0;  ///< From the start of a record.
    std::int64_t width = 0;
    bool numeric = false;
    bool text = false;
    bool date = false;
  };

  void ReadLayout();
  /// The bytes of a record, kept until another is asked for; empty where it cannot be read.
  std::string_view Record(std::int64_t record);

  const String file_;
  bool opened_ = false;
  std::ifstream table_;
  std::int64_t header_size_ = 0, record_size_ = 0;
  std::vector<Place> fields_;
  std::string record_;
  std::int64_t record_number_ = -1;  ///< Of the record in `record_`, where one is.
  std::int64_t position_ = -1;       ///< Where the stream stands in the file, where that is known.
};

/// Whether GDAL reads a field of a dBASE table, one of integers by its layout, as reals.
bool IsDbaseIntegerReal(const OGRFieldDefn& field);

/// Puts into `row`, whose fields from `first` on are those of `feature`, the values of the dBASE table's `fields`
/// that it reads as text as the file writes them, and notes each integer beyond the 64-bit range among them.
void KeepDbaseValuesAsWritten(const OGRFeature& feature, std::int64_t record, std::int32_t first,
                              const std::vector<int>& fields, WrittenDbaseValues& written, IRowBuffer& row,
                              ReadNotes& notes);

/// Notes each number of a dBASE table whose fields from `first` on are those of `feature`, that GDAL read as
/// another than the file writes: a text that is no number, which it reads as far as it makes one, a real in a field
/// of integers, which it cuts, and a real beyond the range of doubles, which it reads as infinite. Those that the row
/// keeps as written, as text, are left alone, and so are integers beyond the 64-bit range, which are told of as such.
void NoteChangedDbaseNumbers(const OGRFeature& feature, std::int64_t record, std::int32_t first,
                             const FieldDefs& fields, WrittenDbaseValues& written, ReadNotes& notes);

/// Puts into `row`, whose fields from `first` on are those of `feature`, each text of a dBASE table that begins with
/// blanks as the file writes it, where GDAL reads it without them.
void KeepDbaseLeadingBlanks(const OGRFeature& feature, std::int64_t record, std::int32_t first,
                            WrittenDbaseValues& written, IRowBuffer& row);

/// Notes each date of a dBASE table, whose fields from `first` on are those of `feature`, that the file writes
/// otherwise than as eight digits, or a short year after blanks, such as `2021013x` or `210101  `, of which GDAL reads
/// what digits it finds as another date; it is read as none, in `feature` as in `row`.
void NoteMalformedDbaseDates(OGRFeature& feature, std::int64_t record, std::int32_t first,
                             WrittenDbaseValues& written, IRowBuffer& row, ReadNotes& notes);

/// Notes each text of a dBASE table, or a shapefile's, that holds a NUL character before the end of its value, at
/// which GDAL cuts it.
void NoteCutDbaseTexts(const OGRFeature& feature, std::int64_t record, WrittenDbaseValues& written, ReadNotes& notes);

/// Whether GDAL clamped an integer of the feature to an end of the 64-bit range, or read it there.
bool HasClampedInteger(const OGRFeature& feature);

/// The value of a field of a feature as the file writes it, given the field; empty where that is not known.
using WrittenValue = std::function<std::string(int field)>;

/// Puts into `row`, whose fields from `first` on are those of `feature`, each integer that GDAL clamped to an end of
/// the 64-bit range as it is written, where `written` (which may be null) or `as_written_in_file` knows it, and notes
/// it: its field is read as text. Notes the others as clamped, and none that the file writes at an end of the range.
/// Gives the fields of integers whose values it told of.
std::vector<int> KeepClampedIntegers(const OGRFeature& feature, std::int64_t id, std::int32_t first,
                                     WrittenIntegers* written, const WrittenValue& as_written_in_file, IRowBuffer& row,
                                     ReadNotes& notes);

/// The file beside a delimited text that gives the types of its fields, named as GDAL looks for it.
String TypesFile(StringView file);

/// Whether a field of the feature is typed, not text, and holds no value: one that GDAL may have read as none, where
/// the types file gives its field a type that the value as written does not read as.
bool HasEmptyTypedValue(const OGRFeature& feature);

/// Whether a delimited text may hold a value that GDAL changes to read it as the integer type that the types file gives
/// its field, in `typed`: a real, such as 1.5 or 1e3, which it cuts, or an integer beyond the type's range, which it
/// clamps to the end. A pass over the bytes that misses none, so that only a file where this holds needs to be read
/// again without the types file to tell.
HRESULT MayChangeIntegers(StringView file, const OGRFeatureDefn& typed, bool* may_change);

/// Notes each value of a feature that GDAL changed, where `written`, the same feature read without the types file,
/// holds it as it is written: one that does not read as the type that the file gives its field, read as none, which
/// GDAL tells of only once, and an integer that does not fit its type, cut or clamped, which it tells of in its own
/// words, or not at all.
void NoteValuesOfOtherTypes(const OGRFeature& feature, const OGRFeature& written, StringView types_file,
                            std::int64_t id, ReadNotes& notes);

/// Notes the reals of a feature that GDAL read as infinite, being beyond the range of doubles in a text file; not those
/// that `written` (which may be null) knows to be written as infinity.
void NoteInfiniteReals(const OGRFeature& feature, std::int64_t id, WrittenIntegers* written, ReadNotes& notes);

/// Whether a number as written lies nearer 0 than the smallest double-precision number, though it is not 0, so that it
/// is read as 0, or as -0.
bool IsBelowDoubles(std::string_view number);

/// Notes the reals of a feature that GDAL read as 0 though `written` gives them as a number below the range of doubles.
void NoteRealsBelowDoubles(const OGRFeature& feature, std::int64_t id, const WrittenValue& written, ReadNotes& notes);

/// Notes each field of a layer whose name is not UTF-8, whose bytes that are not are read as replacement characters.
void NoteBrokenFieldNames(const OGRFeatureDefn& layout, ReadNotes& notes);

/// Notes each text of a feature that is not UTF-8, whose bytes that are not are read as replacement characters.
void NoteBrokenTexts(const OGRFeature& feature, std::int64_t id, ReadNotes& notes);

/// Whether a text file may write a time given to a fraction of a millisecond: it holds the digits of seconds, a point
/// and more than three digits, not all zeros, as in 08:30:00.1234. False where it cannot be read.
bool MayWriteFinerTimes(StringView file);

/// Whether a text file may write a number nearer 0 than the smallest double-precision number: it holds an exponent of
/// -300 or below, or a run of 300 zeros. False where it cannot be read.
bool MayWriteBelowDoubles(StringView file);

/// The time that GDAL read in a field of dates, to the nearest millisecond, which may be one that the calendar has not,
/// such as 2020-02-30; the end of the 59th second for a time in a 60th.
SystemTime TimeOf(const OGRFeature& feature, int field);

/// Notes each time of a feature that GDAL read with an offset from UTC, which a date does not keep, each in a 60th
/// second, which it reads as the end of the 59th, and where the file writes the digits of its seconds, each given to a
/// fraction of a millisecond, which is read to the nearest one. `written`, which may be null, gives a field's text as
/// the file writes it, where it is known: then that tells the seconds, and the fields whose time it gives to a fraction
/// of a millisecond are returned, with the time to read.
std::vector<std::pair<int, Date>> NoteChangedTimes(const OGRFeature& feature, std::int64_t id, bool digits_written,
                                                   const WrittenValue* written, ReadNotes& notes);

/// Notes each text of a JSON file that holds a NUL character, which GDAL cuts at, and each text and field name that
/// holds a lone surrogate, which it reads as the replacement character U+FFFD. Looks into the file's properties only
/// where it holds an escape of one or the other.
void NoteTextsReadOtherwise(StringView file, ReadNotes& notes);

}  // namespace trellion::gdb
