#include "host/geodatabase/files/read_warnings.h"

#include <cpl_csv.h>
#include <cpl_string.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "host/geodatabase/files/gdal_access.h"
#include "host/geodatabase/files/geopackage_reader.h"
#include "host/geodatabase/files/json_properties.h"
#include "host/geodatabase/files/vector_reader.h"
#include "host/geometry/ogr_reference.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::string_view kJsonNul = "\\u0000";

// Whether JSON bytes may write a lone surrogate, as they hold an escape of a half of a pair, \ud800 to \udfff.
bool MayHoldLoneSurrogate(std::string_view bytes) {
  for (std::size_t at = bytes.find("\\u"); at != std::string_view::npos; at = bytes.find("\\u", at + 2)) {
    if (at + 3 < bytes.size() && (bytes[at + 2] | 0x20) == 'd' &&
        std::string_view("89abcdefABCDEF").find(bytes[at + 3]) != std::string_view::npos)
      return true;
  }
  return false;
}

// The bytes of a JSON file when they hold a NUL character or may hold a lone surrogate, else none.
std::string JsonToLookInto(StringView file) {
  std::string bytes;
  if (FAILED(ReadFile(file, &bytes))) return {};
  if (bytes.find(kJsonNul) == std::string::npos && !MayHoldLoneSurrogate(bytes)) return {};
  return bytes;
}

// A name as it would be written in JSON, so that a NUL in it shows.
String Escaped(const std::string& name) {
  std::string shown;
  for (const char c : name) c == '\0' ? shown += kJsonNul : shown += c;
  return FromUtf8(shown);
}

// Where a delimited text holds a value that GDAL would lose: a NUL character, at which it ends the line, or a value
// beyond the fields that the header names.
struct LostValue {
  std::int64_t line = 0;  // None where 0.
  bool nul = false;
  bool in_header = false;
  std::size_t field = 0;
};

// What a pass over the bytes of a delimited text finds in them.
struct DelimitedScan {
  LostValue lost;
  std::int64_t open_quote_line = 0;  // Where the value begins whose quote is never closed, where there is one.
  // Where the first value begins whose stray quote opens quoting over the end of its line, and the last line that it
  // joins into it, where there is one.
  std::int64_t joined_line = 0, joined_end = 0;
  std::size_t header_break = 0;      // The field, counted from 1, whose name holds a line break, where one does.
  DelimitedTextNotes told;
};

// How many bytes of `text` from `at` make a line break as GDAL reads one: a CR LF, an LF CR, or a CR or an LF alone.
// None where there is no break there.
std::size_t LineBreakAt(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (c != '\r' && c != '\n') return 0;
  return at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') && text[at + 1] != c ? 2 : 1;
}

// A quoted value as it is written, `bytes` with the quotes that GDAL takes for quoting left out, and as GDAL reads it,
// which it reads line by line and joins with LF.
std::pair<std::string, std::string> WrittenAndRead(std::string_view bytes) {
  std::string written, read;
  bool quoted = false;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '"' && !(quoted && at + 1 < bytes.size() && bytes[at + 1] == '"')) {
      quoted = !quoted;
      continue;
    }
    if (bytes[at] == '"') ++at;
    const std::size_t line_break = LineBreakAt(bytes, at);
    written += line_break ? bytes.substr(at, line_break) : bytes.substr(at, 1);
    read += line_break ? '\n' : bytes[at];
    at += std::max<std::size_t>(line_break, 1) - 1;
  }
  return {std::move(written), std::move(read)};
}

DelimitedScan ScanDelimitedText(std::string_view bytes, char separator) {
  DelimitedScan scan;
  StringArray& names = scan.told.header;
  // GDAL reads a quote that is never closed as opening the rest of the file, from the start of the value that holds it:
  // where a stray quote within a value opened it, a quote that was meant to open a later value closes it instead.
  std::int64_t line = 1, row_line = 1, value_line = 1, records = 0;
  std::size_t field = 0, value_start = 0;
  bool quoted = false, closed_quote = false, in_header = true, has_values = false;
  // Whether a line break within the quotes of the value is written otherwise than as an LF.
  bool other_break = false;
  // Whether no more than blanks have come since the value began, or since its quotes closed. GDAL takes a quote
  // anywhere for quoting, and leaves it out: a quote that opens within a value, or a value that goes on after its
  // quotes close, is read otherwise than it is written.
  bool at_value_start = true, after_quotes = false;
  // Whether the quotes that are open were opened by a stray quote, and whether they have run over a line's end.
  bool stray_opened = false, joins_lines = false;
  std::int64_t stray_line = 0;
  const auto note_stray_quote = [&] {
    if (stray_line == line) return;
    stray_line = line;
    if (scan.told.stray_quote_lines++ == 0) scan.told.stray_quote_line = line;
  };
  std::string name;
  const auto end_field = [&](std::size_t end) {
    if (in_header) names.push_back(FromUtf8(std::exchange(name, {})));
    if (other_break && !in_header) {
      auto [written, read] = WrittenAndRead(bytes.substr(value_start, end - value_start));
      scan.told.line_breaks.push_back({records + 1, value_line, field, std::move(written), std::move(read)});
    }
    // An empty value is none, and one in quotes an empty text.
    if (!in_header && bytes.substr(value_start, end - value_start) == "\"\"")
      scan.told.empty_texts.push_back({records + 1, field});
    if (joins_lines && !quoted && !scan.joined_line) scan.joined_line = value_line, scan.joined_end = line;
    other_break = false, stray_opened = false, joins_lines = false;
  };
  // GDAL passes over an empty line, and fills the fields that a short one leaves out with none. A last field with no
  // name may be left out, as GDAL writes a file of one column.
  const auto end_row = [&] {
    const std::size_t needed = names.size() - (names.size() > 1 && names.back().empty());
    if (!in_header && has_values && field + 1 < needed) {
      if (scan.told.short_lines++ == 0) scan.told.short_line = row_line;
    }
    if (!in_header && has_values) ++records;
    field = 0, in_header = false, has_values = false;
  };
  const auto lost_value = [&] {
    if (in_header || field < names.size()) return false;
    scan.lost = {line, false, false, field};
    return true;
  };
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\0') {
      scan.lost = {line, true, in_header, field};
      return scan;
    }
    // A quote written twice within quotes is one of the value, which stays open where the first of them opened it.
    const bool doubled = c == '"' && !quoted && closed_quote;
    closed_quote = c == '"' && quoted;
    if (const std::size_t line_break = LineBreakAt(bytes, at)) {
      if (quoted) {
        ++line;
        other_break = other_break || line_break == 2 || c == '\r';
        joins_lines = joins_lines || stray_opened;
        if (in_header && !scan.header_break) scan.header_break = field + 1;
        if (lost_value()) return scan;
      } else {
        end_field(at);
        end_row();
        row_line = value_line = ++line;
        value_start = at + line_break;
        at_value_start = true, after_quotes = false;
      }
      at += line_break - 1;
      continue;
    }
    const bool blank = c == ' ';
    if (c == '"' && !quoted && !doubled) stray_opened = after_quotes || !at_value_start;
    if (!quoted && !doubled && !blank && c != separator) {
      if (after_quotes || (c == '"' && !at_value_start)) note_stray_quote();
      at_value_start = false;
    }
    if (c == '"') {
      quoted = !quoted;
      after_quotes = !quoted;
      has_values = true;
    } else if (c == separator && !quoted) {
      end_field(at);
      ++field;
      value_line = line;
      value_start = at + 1;
      has_values = true;
      at_value_start = true, after_quotes = false;
    } else {
      if (in_header) name += c;
      has_values = true;
      if (!blank && lost_value()) return scan;
    }
  }
  if (quoted) scan.open_quote_line = value_line;
  end_field(bytes.size());
  end_row();
  return scan;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  return text;
}

// The first line of a delimited text, its header, which names the fields.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

// The character between the values of a delimited text, as GDAL finds it from the header.
char SeparatorOf(StringView file, std::string_view text) {
  if (HasExtension(file, u"tsv")) return '\t';
  return CSVDetectSeperator(std::string(FirstLine(text)).c_str());
}

// How many fields a header names: one more than the separators outside quotes.
std::size_t HeaderFieldCount(std::string_view header, char separator) {
  std::size_t count = 1;
  bool quoted = false;
  for (const char c : header) {
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted) ++count;
  }
  return count;
}

// Calls `visit(column, value, ends_line)` on each value of a delimited text, the header's first, with its quotes taken
// away, until it returns false.
template <class Visit>
void ForEachDelimitedValue(std::string_view text, char separator, Visit visit) {
  std::string value;
  std::size_t column = 0;
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const std::size_t line_break = quoted ? 0 : LineBreakAt(text, at);
    if (c == '"') {
      quoted = !quoted;
    } else if (c == separator || line_break) {
      if (!visit(column, std::string_view(value), line_break != 0)) return;
      value.clear();
      column = line_break ? 0 : column + 1;
      at += std::max<std::size_t>(line_break, 1) - 1;
    } else {
      value += c;
    }
  }
  if (!value.empty() || column > 0) visit(column, std::string_view(value), true);
}

// Whether a value is written as an integer from `lowest` to `highest`, or is empty, as GDAL reads it without a change.
bool IsIntegerWithin(std::string_view value, std::int64_t lowest, std::int64_t highest) {
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  value.remove_suffix(value.size() - std::min(value.find_last_not_of(" \t\r") + 1, value.size()));
  if (value.starts_with('+')) value.remove_prefix(1);
  std::int64_t integer = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), integer);
  return value.empty() ||
         (error == std::errc() && end == value.data() + value.size() && integer >= lowest && integer <= highest);
}

// The range of the integers that a field of GDAL's holds, or none where it holds no integers that GDAL may change:
// a field of booleans reads any other value as none.
std::optional<std::pair<std::int64_t, std::int64_t>> IntegerRange(const OGRFieldDefn& field) {
  if (field.GetType() == OFTInteger64) return std::pair(INT64_MIN, INT64_MAX);
  if (field.GetType() != OFTInteger || field.GetSubType() == OFSTBoolean) return std::nullopt;
  if (field.GetSubType() == OFSTInt16) return std::pair(INT16_MIN, INT16_MAX);
  return std::pair(INT32_MIN, INT32_MAX);
}

// The line of a delimited text on which a record begins, counting records from 1 after the header and passing over
// blank lines, as GDAL does; 0 where there is no such record.
std::int64_t LineOfRecord(std::string_view text, std::int64_t record) {
  std::int64_t line = 1, records = -1;
  bool quoted = false, at_start = true;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::size_t line_break = LineBreakAt(text, at)) {
      ++line;
      at_start = !quoted;
      at += line_break - 1;
      continue;
    }
    if (at_start) {
      at_start = false;
      if (++records == record) return line;
    }
    if (text[at] == '"') quoted = !quoted;
  }
  return 0;
}

// The columns of a delimited text that GDAL reads as shapes, in the order of its fields of shapes: those of `whole`,
// its reading that keeps them as fields too, that `typed` has not.
std::vector<int> ShapeColumns(OGRFeatureDefn& whole, OGRFeatureDefn& typed) {
  std::vector<int> columns;
  for (int i = 0; i < whole.GetFieldCount(); ++i) {
    if (typed.GetFieldIndex(whole.GetFieldDefn(i)->GetNameRef()) < 0) columns.push_back(i);
  }
  return columns;
}

// What is said of a text of a shape that cannot be read, on a line of a delimited text.
HRESULT UnreadableShapeText(StringView file, std::int64_t record, const char* field, std::string_view value) {
  std::string bytes;
  const std::int64_t line = SUCCEEDED(ReadFile(file, &bytes)) ? LineOfRecord(bytes, record) : 0;
  // A long text is shown by its start, cut between characters.
  std::size_t shown = std::min<std::size_t>(value.size(), 60);
  while (shown < value.size() && (static_cast<unsigned char>(value[shown]) & 0xc0) == 0x80) --shown;
  const String start = Concat(FromUtf8(value.substr(0, shown)), shown < value.size() ? u"..." : u"");
  return Failure(E_FAIL,
                 Format(u"Cannot read feature %s of \"%s\": the value of \"%s\" on line %s, \"%s\", is not a shape "
                        u"in well-known text that can be read, and the row would be read without it. Correct "
                        u"it, or empty it for a row without a shape.",
                        record, file, FromUtf8(field), line, start));
}

// Whether a value, after any blanks and sign, may begin with a zero and another digit: a pass over the bytes that
// misses none, so that only a file where this holds needs a second reading to tell.
bool MayHoldLeadingZero(std::string_view text, char separator) {
  constexpr std::string_view kBeforeDigits = " \t+-", kFieldStarts = "\r\n\"";
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = text.find('0'); at != std::string_view::npos; at = text.find('0', at + 1)) {
    if (at + 1 == text.size() || !is_digit(text[at + 1])) continue;
    std::size_t start = at;
    while (start > 0 && kBeforeDigits.find(text[start - 1]) != std::string_view::npos) --start;
    if (start == 0 || text[start - 1] == separator || kFieldStarts.find(text[start - 1]) != std::string_view::npos)
      return true;
  }
  return false;
}

// An integer as written, beyond the range of 64-bit integers.
bool IsWideInteger(std::string_view number) {
  if (number.empty() || number.find_first_of(".eE") != std::string_view::npos) return false;
  std::int64_t value = 0;
  return std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range;
}

// Whether a number as written, with any blanks and sign, is that very integer.
bool IsWrittenAs(std::string_view number, std::int64_t value) {
  number.remove_prefix(std::min(number.find_first_not_of(" \t"), number.size()));
  number.remove_suffix(number.size() - std::min(number.find_last_not_of(" \t\r") + 1, number.size()));
  if (number.starts_with('+')) number.remove_prefix(1);
  std::int64_t read = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), read);
  return error == std::errc() && end == number.data() + number.size() && read == value;
}

// Whether a text, without the blanks around it, is one number in decimals that GDAL reads whole: a sign, digits with a
// point among or after them, and an exponent. Of any other it reads as much as makes a number, and 0 where none does,
// so that a dBASE table's `abc` is read as 0 and `12abc` as 12. A pass over the characters, with no parsing, as every
// number of a table is looked at.
bool IsDecimalNumber(std::string_view text) {
  std::size_t at = 0;
  const auto skip = [&](std::string_view among) {
    if (at < text.size() && among.find(text[at]) != std::string_view::npos) ++at;
  };
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
  };
  skip("+-");
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    skip("+-");
    if (digits() == 0) return false;
  }
  return at == text.size();
}

// The number that a text in decimals is, or none where it is not one, or lies beyond the range of doubles.
std::optional<double> WrittenNumber(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
  text.remove_suffix(text.size() - std::min(text.find_last_not_of(" \t\r") + 1, text.size()));
  if (!IsDecimalNumber(text)) return std::nullopt;
  if (text.starts_with('+')) text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end != text.data() + text.size() || error != std::errc()) return std::nullopt;
  return number;
}

// The file of a shapefile's set with this extension, which GDAL looks for in lower case and then in upper case; empty
// where there is none.
String SetMember(StringView shapefile, std::string_view extension) {
  for (const bool upper : {false, true}) {
    std::string written(extension);
    if (upper) std::ranges::transform(written, written.begin(), [](char c) { return c - 'a' + 'A'; });
    const String member = Concat(WithoutExtension(shapefile), u".", FromUtf8(written));
    if (PathExists(member)) return member;
  }
  return {};
}

// The size of a file, or none where it cannot be read.
std::int64_t FileSize(StringView path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(ToUtf8(path), error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

// `count` bytes at `offset` of a file, or fewer where it ends before.
std::string BytesAt(StringView path, std::int64_t offset, std::size_t count) {
  std::ifstream file(ToUtf8(path), std::ios::binary);
  std::string bytes(count, '\0');
  file.seekg(offset);
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(file ? count : static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return bytes;
}

std::int64_t LittleEndian(std::string_view bytes) {
  std::int64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::int64_t BigEndian(std::string_view bytes) {
  std::int64_t value = 0;
  for (const char byte : bytes) value = value << 8 | static_cast<unsigned char>(byte);
  return value;
}

// The records that a .dbf's header counts, and those that the file holds whole after the header.
struct DbaseRecords {
  std::int64_t counted = 0;
  std::int64_t held = 0;
  /// Whether a record follows those counted, which GDAL would pass over: not the mark that may end the file.
  bool holds_more = false;
};

// None where the header cannot be read, which GDAL then tells of.
std::optional<DbaseRecords> ReadDbaseRecords(StringView table) {
  constexpr std::size_t kHeaderStart = 12;
  const std::string header = BytesAt(table, 0, kHeaderStart);
  const std::int64_t size = FileSize(table);
  if (header.size() < kHeaderStart || size < 0) return std::nullopt;
  const std::int64_t header_size = LittleEndian(std::string_view(header).substr(8, 2));
  const std::int64_t record_size = LittleEndian(std::string_view(header).substr(10, 2));
  if (record_size == 0 || header_size > size) return std::nullopt;
  DbaseRecords records{LittleEndian(std::string_view(header).substr(4, 4)), (size - header_size) / record_size};
  if (records.held > records.counted) {
    // Each record begins with a blank, or with an asterisk where it is deleted.
    const std::string mark = BytesAt(table, header_size + records.counted * record_size, 1);
    records.holds_more = mark == " " || mark == "*";
  }
  return records;
}

// What a shapefile's .shx tells: how many shapes there are, by the length that its header gives, and where the last
// one ends in the .shp.
struct ShapeIndex {
  String file;
  std::int64_t count = 0;
  std::int64_t end = 0;
  bool is_cut = false;  ///< Shorter than its header says, so the rest is not known.
};

// None where the index cannot be read, which GDAL then tells of.
std::optional<ShapeIndex> ReadShapeIndex(StringView shapefile) {
  // A header of 100 bytes that gives the file's length in 16-bit words at byte 24, then for each shape where its record
  // begins in the .shp and how long it is after the 8 bytes that begin it, in words too.
  constexpr std::int64_t kHeader = 100, kEntry = 8, kRecordHeader = 8;
  ShapeIndex index{SetMember(shapefile, "shx")};
  const std::string header = BytesAt(index.file, 0, kHeader);
  if (index.file.empty() || header.size() < kHeader) return std::nullopt;
  const std::int64_t size = 2 * BigEndian(std::string_view(header).substr(24, 4));
  if (size < kHeader) return std::nullopt;
  index.count = (size - kHeader) / kEntry;
  index.is_cut = size > FileSize(index.file);
  if (index.count == 0 || index.is_cut) return index;
  const std::string last = BytesAt(index.file, kHeader + (index.count - 1) * kEntry, kEntry);
  if (last.size() < kEntry) return std::nullopt;
  index.end = 2 * (BigEndian(std::string_view(last).substr(0, 4)) + BigEndian(std::string_view(last).substr(4, 4))) +
              kRecordHeader;
  return index;
}

String WideIntegerNote(const String& field, const String& value) {
  return Format(u"the value of \"%s\", %s, lies outside the range of 64-bit integers, so the field is read as text.",
                field, value);
}

// A real as a message shows it, in words where it is no finite number.
String RealText(double real) {
  if (std::isnan(real)) return u"NaN";
  if (std::isinf(real)) return real > 0 ? u"infinity" : u"minus infinity";
  return ToString(real);
}

String BeyondDoubles(const String& field, double infinite) {
  return Format(u"the value of \"%s\" lies outside the range of double-precision numbers, and was read as %s.", field,
                infinite > 0 ? u"infinity" : u"minus infinity");
}

// What is said of a real read as 0, or -0, that is written as a number nearer 0 than the smallest double.
String BelowDoubles(const String& field, std::string_view written, double read) {
  written.remove_prefix(std::min(written.find_first_not_of(" \t+"), written.size()));
  written.remove_suffix(written.size() - std::min(written.find_last_not_of(" \t\r") + 1, written.size()));
  return Format(
      u"the value of \"%s\", %s, lies nearer 0 than the smallest double-precision number, and was read "
      u"as %s.",
      field, FromUtf8(written), std::signbit(read) ? u"-0" : u"0");
}

}  // namespace

HRESULT CheckShapefileIndex(StringView file) {
  if (!HasExtension(file, u"shp")) return S_OK;
  if (SetMember(file, "shx").empty()) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": it has no \"%s.shx\" beside it, which tells where its shapes "
                                  u"lie. Put the file beside it.",
                                  file, WithoutExtension(FileName(file))));
  }
  const std::optional<ShapeIndex> shapes = ReadShapeIndex(file);
  if (!shapes || !shapes->is_cut) return S_OK;
  return Failure(E_FAIL, Format(u"Cannot read \"%s\": \"%s\" is cut short. Restore it from a whole copy.", file,
                                FileName(shapes->file)));
}

namespace {

/// Fails where a shapefile has a .dbf beside it that is not a dBASE table, which GDAL would pass over without a word,
/// reading the shapes without the values of their fields.
HRESULT CheckShapefileTable(StringView file) {
  if (!HasExtension(file, u"shp")) return S_OK;
  const String table = SetMember(file, "dbf");
  if (table.empty()) return S_OK;
  // GDAL opens a .dbf whose header of 32 bytes gives a record of some length, and a header no shorter than itself that
  // the file holds whole; a dBASE table of no fields has a header of 33 bytes and records of 1.
  constexpr std::size_t kHeader = 32;
  const std::string header = BytesAt(table, 0, kHeader);
  if (header.size() == kHeader) {
    const std::int64_t header_size = LittleEndian(std::string_view(header).substr(8, 2));
    const std::int64_t record_size = LittleEndian(std::string_view(header).substr(10, 2));
    if (record_size > 0 && header_size >= static_cast<std::int64_t>(kHeader) && header_size <= FileSize(table))
      return S_OK;
  }
  return Failure(E_FAIL, Format(u"Cannot read \"%s\": it is not a dBASE table, and the shapes of \"%s\" beside it "
                                u"would be read without the values of their fields. Restore it from a whole copy.",
                                table, FileName(file)));
}

}  // namespace

HRESULT CheckCoordinateSystemFile(StringView file) {
  if (!HasExtension(file, u"shp")) return S_OK;
  const String prj = SetMember(file, "prj");
  std::string text;
  if (prj.empty() || FAILED(ReadFile(prj, &text))) return S_OK;
  // An empty one says that the shapes have no coordinate system, as none beside them does.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return S_OK;
  // Read as GDAL reads it, line by line, which drops it without a word where it cannot.
  CPLStringList lines(CSLTokenizeString2(text.c_str(), "\r\n", 0));
  OGRSpatialReference reference;
  ComPtr<ISpatialReference> ours;
  if (reference.importFromESRI(lines.List()) == OGRERR_NONE && SUCCEEDED(FromOgrReference(&reference, &ours)) && ours)
    return S_OK;
  return Failure(E_FAIL, Format(u"Cannot read \"%s\": it is not a coordinate system that can be read, and the shapes "
                                u"of \"%s\" beside it would be read as having none. Mend or remove it.",
                                prj, FileName(file)));
}

bool HoldsCountedRecords(StringView file) {
  const String table = HasExtension(file, u"shp") ? SetMember(file, "dbf") : String(file);
  const std::optional<DbaseRecords> rows = table.empty() ? std::nullopt : ReadDbaseRecords(table);
  return !rows || rows->counted <= rows->held;
}

HRESULT CheckFolderTableRows(StringView file) {
  if (!IsFolderTable(file)) return S_OK;
  const bool is_shapefile = HasExtension(file, u"shp");
  const String table = is_shapefile ? SetMember(file, "dbf") : String(file);
  const String name(WithoutExtension(FileName(file)));
  if (table.empty()) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": it has no \"%s.dbf\" beside it, which holds the values of its "
                                  u"fields, and would be read without them. Put the file beside it.",
                                  file, name));
  }
  if (is_shapefile) RETURN_IF_FAILED(CheckShapefileTable(file));
  const std::optional<DbaseRecords> rows = ReadDbaseRecords(table);
  if (rows && rows->counted > rows->held) {
    return Failure(E_FAIL,
                   Format(u"Cannot read \"%s\": its header counts %s records, and it holds only %s, so it is cut "
                          u"short. Restore it from a whole copy.",
                          table, rows->counted, rows->held));
  }
  if (rows && rows->holds_more) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": its header counts %s records, and it holds %s, so those beyond "
                                  u"the count would be lost. Correct the count in its header, or restore the file "
                                  u"from a whole copy.",
                                  table, rows->counted, rows->held));
  }
  const std::optional<ShapeIndex> shapes = is_shapefile ? ReadShapeIndex(file) : std::nullopt;
  if (!shapes || shapes->is_cut) return S_OK;
  if (rows && shapes->count != rows->counted) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": \"%s\" counts %s shapes, and \"%s\" %s rows, so some of "
                                  u"them would be lost. Restore the files of the set from one whole copy.",
                                  file, FileName(shapes->file), shapes->count, FileName(table), rows->counted));
  }
  if (shapes->end <= FileSize(file)) return S_OK;
  return Failure(E_FAIL, Format(u"Cannot read \"%s\": \"%s\" tells of shapes beyond its end, so it is cut short. "
                                u"Restore it from a whole copy.",
                                file, FileName(shapes->file)));
}

bool IsDelimitedText(StringView file) { return HasExtension(file, u"csv") || HasExtension(file, u"tsv"); }

HRESULT CheckDelimitedText(StringView file, bool* leading_zeros, std::string* one_column, DelimitedTextNotes* told) {
  std::string bytes;
  RETURN_IF_FAILED(ReadFile(file, &bytes));
  const std::string_view text = WithoutByteOrderMark(bytes);
  // JSON would be read as a header of odd names, with its quotes taken for quoting, and told as such.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  if (first != std::string_view::npos && ((text[first] == '{' && text[last] == '}') ||
                                          (text[first] == '[' && text[last] == ']'))) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": it holds JSON, not values separated by %s. Give it the "
                                  u"ending of its format, such as .geojson.",
                                  file, HasExtension(file, u"tsv") ? u"tabs" : u"commas"));
  }
  const char separator = SeparatorOf(file, text);
  DelimitedScan scan = ScanDelimitedText(text, separator);
  const LostValue& lost = scan.lost;
  const StringArray& names = scan.told.header;
  if (lost.line && lost.nul) {
    const bool named = !lost.in_header && lost.field < names.size() && !names[lost.field].empty();
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": line %s holds a NUL character, in the %s of field %s, and what "
                                  u"follows it would be lost. Remove the character.",
                                  file, lost.line, lost.in_header ? u"name" : u"value",
                                  named ? Format(u"\"%s\"", names[lost.field]) : Format(u"number %s", lost.field + 1)));
  }
  // GDAL reads the header by its first line alone.
  if (scan.header_break) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": the name of field number %s in the header holds a line break, "
                                  u"at which the header would end, losing the rest of the name and the fields after "
                                  u"it. Put the name on one line.",
                                  file, scan.header_break));
  }
  if (lost.line) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": line %s holds more values than the header names fields, and "
                                  u"those beyond them would be lost. Name them in the header, or remove them.",
                                  file, lost.line));
  }
  // A stray quote whose quoting is closed by a quote that was meant to open a later value joins the lines between.
  if (scan.joined_line) {
    const std::int64_t first = scan.joined_line + 1, last = scan.joined_end;
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": the value that begins on line %s holds a quote within it, "
                                  u"which opens quoting, so that %s would be joined into that value, and what %s "
                                  u"would be lost. Write the quote twice, within quotes around the whole value, or "
                                  u"remove it.",
                                  file, scan.joined_line,
                                  first == last       ? Format(u"line %s", first)
                                  : first + 1 == last ? Format(u"lines %s and %s", first, last)
                                                      : Format(u"lines %s to %s", first, last),
                                  first == last ? u"it holds" : u"they hold"));
  }
  if (scan.open_quote_line) {
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": the value that begins on line %s holds a quote that is never "
                                  u"closed, so the rest of the file would be read as one value. Close the quote, or "
                                  u"remove it.",
                                  file, scan.open_quote_line));
  }
  *leading_zeros = MayHoldLeadingZero(text, separator);
  *told = std::move(scan.told);
  if (NameSecondField(file, bytes)) *one_column = std::move(bytes);
  return S_OK;
}

// " and 2 more lines", after the first of `lines` lines that a note names.
String MoreLines(std::int64_t lines) {
  return lines == 1 ? String() : Format(u" and %s more line%s", lines - 1, lines == 2 ? u"" : u"s");
}

void NoteDelimitedText(const DelimitedTextNotes& told, const OGRFeatureDefn& layout, ReadNotes& notes) {
  for (std::size_t i = 0; i < told.header.size(); ++i) {
    if (!Trim(told.header[i]).empty()) continue;
    // GDAL names a field that the header leaves unnamed by its place.
    const std::string given = "field_" + std::to_string(i + 1);
    if (layout.GetFieldIndex(given.c_str()) < 0) continue;
    notes.NoteOfFile(Format(u"field %s has no name in the header, and was named %s.", i + 1, FromUtf8(given)));
  }
  if (told.stray_quote_lines > 0) {
    notes.NoteOfFile(Format(u"line %s%s hold%s a quote within a value, which was read as quoting and left out of it.",
                            told.stray_quote_line, MoreLines(told.stray_quote_lines),
                            told.stray_quote_lines == 1 ? u"s" : u""));
  }
  if (told.short_lines == 0) return;
  notes.NoteOfFile(
      Format(u"line %s%s hold%s fewer values than the header names fields, and those missing were read "
             u"as none.",
             told.short_line, MoreLines(told.short_lines), told.short_lines == 1 ? u"s" : u""));
}

HRESULT MayChangeIntegers(StringView file, const OGRFeatureDefn& typed, bool* may_change) {
  *may_change = false;
  int unplaced = 0;
  for (int i = 0; i < typed.GetFieldCount(); ++i) unplaced += IntegerRange(*typed.GetFieldDefn(i)).has_value();
  if (unplaced == 0) return S_OK;
  std::string bytes;
  RETURN_IF_FAILED(ReadFile(file, &bytes));
  const std::string_view text = WithoutByteOrderMark(bytes);
  // The range of each column's integers, found by the names of the header.
  std::vector<std::optional<std::pair<std::int64_t, std::int64_t>>> ranges;
  bool in_header = true;
  ForEachDelimitedValue(text, SeparatorOf(file, text), [&](std::size_t column, std::string_view value, bool ends_line) {
    if (in_header) {
      if (value.ends_with('\r')) value.remove_suffix(1);
      const int field = typed.GetFieldIndex(std::string(value).c_str());
      ranges.push_back(field < 0 ? std::nullopt : IntegerRange(*typed.GetFieldDefn(field)));
      unplaced -= ranges.back().has_value();
      in_header = !ends_line;
      // Where GDAL names a field of integers otherwise than the header does, each row is to be looked at.
      *may_change = !in_header && unplaced > 0;
    } else if (column < ranges.size() && ranges[column]) {
      *may_change = !IsIntegerWithin(value, ranges[column]->first, ranges[column]->second);
    }
    return !*may_change;
  });
  return S_OK;
}

HRESULT DelimitedTextOpenFailure(StringView file) {
  const HRESULT failure = GdalFailure(u"open", file);
  std::string bytes;
  if (FAILED(ReadFile(file, &bytes))) return failure;
  if (!Trim(FromUtf8(FirstLine(WithoutByteOrderMark(bytes)))).empty()) return failure;
  return Failure(E_FAIL,
                 Format(u"Cannot read \"%s\": its first line is empty, where a delimited text names its fields. "
                        u"Put their names there, separated by %s.",
                        file, HasExtension(file, u"tsv") ? u"tabs" : u"commas"));
}

bool NameSecondField(StringView file, std::string& bytes) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  const std::string_view header = FirstLine(text);
  const char separator = SeparatorOf(file, text);
  if (Trim(FromUtf8(header)).empty() || HeaderFieldCount(header, separator) != 1) return false;
  bytes.insert(bytes.size() - text.size() + header.size(), 1, separator);
  return true;
}

HRESULT CheckShapeTexts(StringView file, const std::string& read_path, OGRLayer& typed) {
  if (typed.GetLayerDefn()->GetGeomFieldCount() == 0) return S_OK;
  const char* const options[] = {"AUTODETECT_TYPE=NO", "KEEP_GEOM_COLUMNS=YES", "HEADERS=YES", nullptr};
  const GDALDatasetUniquePtr whole(
      GDALDataset::Open(read_path.c_str(), GDAL_OF_VECTOR | GDAL_OF_VERBOSE_ERROR, ReadersFor(file), options));
  OGRLayer* const layer = whole ? whole->GetLayer(0) : nullptr;
  if (!layer) return GdalFailure(u"open", file);
  const std::vector<int> columns = ShapeColumns(*layer->GetLayerDefn(), *typed.GetLayerDefn());
  if (columns.size() != static_cast<std::size_t>(layer->GetLayerDefn()->GetGeomFieldCount())) return S_OK;
  for (std::int64_t record = 1;; ++record) {
    // GDAL may fail on a text that it cannot read as a shape, in its own words, and give the row without it.
    CPLErrorReset();
    const OGRFeatureUniquePtr feature(layer->GetNextFeature());
    if (!feature) return GdalHasFailed() ? GdalFailure(u"read", file) : S_OK;
    for (std::size_t shape = 0; shape < columns.size(); ++shape) {
      const std::string_view text = feature->GetFieldAsString(columns[shape]);
      const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
      if (blank || feature->GetGeomFieldRef(static_cast<int>(shape))) continue;
      return UnreadableShapeText(file, record, feature->GetFieldDefnRef(columns[shape])->GetNameRef(), text);
    }
    if (GdalHasFailed()) return GdalFailure(u"read", file);
  }
}

bool HasLeadingZero(std::string_view number) {
  number.remove_prefix(std::min(number.find_first_not_of(" \t"), number.size()));
  if (number.starts_with('+') || number.starts_with('-')) number.remove_prefix(1);
  return number.size() > 1 && number[0] == '0' && number[1] >= '0' && number[1] <= '9';
}

bool IsIntegerBeyondExact(std::string_view number) {
  number.remove_prefix(std::min(number.find_first_not_of(" \t"), number.size()));
  number.remove_suffix(number.size() - std::min(number.find_last_not_of(" \t") + 1, number.size()));
  if (number.starts_with('+') || number.starts_with('-')) number.remove_prefix(1);
  if (number.empty() || !std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  return error == std::errc::result_out_of_range || value > (std::uint64_t{1} << 53);
}

String LeadingZeroNote(const String& field, const String& value) {
  return Format(
      u"the value of \"%s\", %s, is a number written with a leading zero, which a number would not keep, so "
      u"the field is read as text.",
      field, value);
}

void WrittenIntegers::Read() {
  read_ = true;
  std::string bytes;
  whole_ = SUCCEEDED(ReadFile(file_, &bytes)) && ForEachJsonProperty(bytes, [&](const JsonProperty& property) {
             const bool infinite = property.number == "Infinity" || property.number == "-Infinity";
             if (!property.nested && (IsWideInteger(property.number) || infinite || IsBelowDoubles(property.number)))
               values_.emplace(std::pair(property.feature, property.name), property.number);
             if (!property.nested && IsIntegerBeyondExact(property.number))
               beyond_exact_.emplace(std::pair(property.feature, property.name), property.number);
             if (!property.nested && property.text && property.text->find('.') != std::string::npos &&
                 FinerStoredTime(FromUtf8(*property.text)))
               values_.emplace(std::pair(property.feature, property.name), *property.text);
           });
}

std::string_view WrittenIntegers::Find(std::int64_t id, const std::string& name) {
  if (!read_) Read();
  const auto found = values_.find({id, name});
  return found == values_.end() ? std::string_view() : std::string_view(found->second);
}

std::string_view WrittenIntegers::FindBeyondExact(std::int64_t id, const std::string& name) {
  if (!read_) Read();
  const auto found = beyond_exact_.find({id, name});
  return found == beyond_exact_.end() ? std::string_view() : std::string_view(found->second);
}

std::string_view WrittenNumbers::Find(std::int64_t id, const std::string& name) {
  if (!read_) {
    read_ = true;
    std::string bytes;
    if (SUCCEEDED(ReadFile(file_, &bytes)) && MayWriteNumberOf(bytes, names_)) {
      // Of a name given twice, the last value is the one read.
      ForEachJsonProperty(bytes, [&](const JsonProperty& property) {
        if (property.nested || !names_.contains(property.name)) return;
        std::pair<std::int64_t, std::string> place(property.feature, property.name);
        if (property.number.empty())
          values_.erase(place);
        else
          values_.insert_or_assign(std::move(place), std::string(property.number));
      });
    }
  }
  const auto found = values_.find({id, name});
  return found == values_.end() ? std::string_view() : std::string_view(found->second);
}

void WrittenDbaseValues::ReadLayout() {
  opened_ = true;
  const String table = HasExtension(file_, u"shp") ? SetMember(file_, "dbf") : file_;
  // A header of 32 bytes that gives its own size at byte 8 and a record's at 10, then 32 bytes for each field, with
  // its kind at byte 11 and its width at 16 (and 17, for a text), up to a carriage return.
  constexpr std::size_t kHeader = 32, kField = 32;
  const std::string header = BytesAt(table, 0, kHeader);
  if (header.size() < kHeader) return;
  header_size_ = LittleEndian(std::string_view(header).substr(8, 2));
  record_size_ = LittleEndian(std::string_view(header).substr(10, 2));
  const std::string layout = BytesAt(table, kHeader, static_cast<std::size_t>(std::max<std::int64_t>(header_size_, 0)));
  std::int64_t offset = 1;  // After the mark of a deleted record.
  for (std::size_t at = 0; at + kField <= layout.size() && layout[at] != '\r'; at += kField) {
    const auto width = [&](std::size_t i) { return std::int64_t{static_cast<unsigned char>(layout[at + i])}; };
    const char kind = layout[at + 11];
    const std::int64_t bytes = width(16) + (kind == 'C' ? 256 * width(17) : 0);
    fields_.push_back({offset, bytes, kind == 'N' || kind == 'F', kind == 'C', kind == 'D'});
    offset += bytes;
  }
  table_.open(ToUtf8(table), std::ios::binary);
}

std::string_view WrittenDbaseValues::Record(std::int64_t record) {
  if (!opened_) ReadLayout();
  if (record == record_number_) return record_;
  record_number_ = -1;
  if (!table_ || record_size_ <= 0) return {};
  // Records are mostly read one after the other, which the stream then reads ahead without seeking.
  const std::int64_t offset = header_size_ + (record - 1) * record_size_;
  if (offset != position_) table_.seekg(offset);
  record_.resize(static_cast<std::size_t>(record_size_));
  table_.read(record_.data(), static_cast<std::streamsize>(record_.size()));
  position_ = table_ ? offset + record_size_ : -1;
  if (!table_) {
    table_.clear();
    return {};
  }
  record_number_ = record;
  return record_;
}

std::string WrittenDbaseValues::Find(std::int64_t record, int field) { return std::string(Value(record, field)); }

std::string_view WrittenDbaseValues::Value(std::int64_t record, int field) {
  const std::string_view bytes = Record(record);
  if (bytes.empty() || field < 0 || static_cast<std::size_t>(field) >= fields_.size()) return {};
  const Place& place = fields_[static_cast<std::size_t>(field)];
  if (place.offset + place.width > std::ssize(bytes)) return {};
  const std::string_view value =
      bytes.substr(static_cast<std::size_t>(place.offset), static_cast<std::size_t>(place.width));
  const std::size_t start = value.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return value.substr(start, value.find_last_not_of(' ') + 1 - start);
}

bool WrittenDbaseValues::IsNumeric(int field) {
  if (!opened_) ReadLayout();
  return field >= 0 && static_cast<std::size_t>(field) < fields_.size() &&
         fields_[static_cast<std::size_t>(field)].numeric;
}

bool WrittenDbaseValues::IsText(int field) {
  if (!opened_) ReadLayout();
  return field >= 0 && static_cast<std::size_t>(field) < fields_.size() &&
         fields_[static_cast<std::size_t>(field)].text;
}

bool WrittenDbaseValues::IsDate(int field) {
  if (!opened_) ReadLayout();
  return field >= 0 && static_cast<std::size_t>(field) < fields_.size() &&
         fields_[static_cast<std::size_t>(field)].date;
}

std::size_t WrittenDbaseValues::LeadingBlanks(std::int64_t record, int field) {
  const std::string_view bytes = Record(record);
  if (bytes.empty() || field < 0 || static_cast<std::size_t>(field) >= fields_.size()) return 0;
  const Place& place = fields_[static_cast<std::size_t>(field)];
  if (place.offset + place.width > std::ssize(bytes)) return 0;
  const std::string_view value =
      bytes.substr(static_cast<std::size_t>(place.offset), static_cast<std::size_t>(place.width));
  const std::size_t start = value.find_first_not_of(' ');
  return start == std::string_view::npos ? 0 : start;
}

bool IsDbaseIntegerReal(const OGRFieldDefn& field) { return field.GetType() == OFTReal && field.GetPrecision() == 0; }

void KeepDbaseValuesAsWritten(const OGRFeature& feature, std::int64_t record, std::int32_t first,
                              const std::vector<int>& fields, WrittenDbaseValues& written, IRowBuffer& row,
                              ReadNotes& notes) {
  for (const int i : fields) {
    if (row.Fields()[first + i].type != FieldType::Text || !feature.IsFieldSetAndNotNull(i)) continue;
    const std::string value = written.Find(record, i);
    if (value.empty()) continue;
    row.SetValue(first + i, FromUtf8(value));
    if (IsWideInteger(value))
      notes.Note(record, WideIntegerNote(FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef()), FromUtf8(value)));
  }
}

void NoteChangedDbaseNumbers(const OGRFeature& feature, std::int64_t record, std::int32_t first,
                             const FieldDefs& fields, WrittenDbaseValues& written, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    const OGRFieldType type = feature.GetFieldDefnRef(i)->GetType();
    const bool integer = type == OFTInteger || type == OFTInteger64;
    if ((!integer && type != OFTReal) || fields[first + i].type == FieldType::Text) continue;
    if (!feature.IsFieldSetAndNotNull(i) || !written.IsNumeric(i)) continue;
    const std::string_view value = written.Value(record, i);
    const bool is_number = IsDecimalNumber(value);
    const String name = FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef());
    const double real = feature.GetFieldAsDouble(i);
    // A real beyond the range of doubles is read as infinite.
    if (is_number && !integer && std::isinf(real)) notes.Note(record, BeyondDoubles(name, real));
    if (is_number && !integer && real == 0 && IsBelowDoubles(value))
      notes.Note(record, BelowDoubles(name, value, real));
    if (value.empty() || (is_number && (!integer || IsWrittenAs(value, feature.GetFieldAsInteger64(i))))) continue;
    if (IsWideInteger(value)) continue;
    // A real that is that very integer, such as 1.0, is read without a change.
    const std::optional<double> number = is_number ? WrittenNumber(value) : std::nullopt;
    if (number && *number == static_cast<double>(feature.GetFieldAsInteger64(i))) continue;
    const String read = integer ? ToString(std::int64_t{feature.GetFieldAsInteger64(i)}) : RealText(real);
    notes.Note(record, is_number ? Format(u"the value of \"%s\", \"%s\", is not written as an integer, which the "
                                          u"field holds, and was read as %s.",
                                          name, FromUtf8(value), read)
                                 : Format(u"the value of \"%s\", \"%s\", is not a number, and was read as %s.", name,
                                          FromUtf8(value), read));
  }
}

void KeepDbaseLeadingBlanks(const OGRFeature& feature, std::int64_t record, std::int32_t first,
                            WrittenDbaseValues& written, IRowBuffer& row) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTString || !feature.IsFieldSetAndNotNull(i)) continue;
    if (row.Fields()[first + i].type != FieldType::Text || !written.IsText(i)) continue;
    // GDAL takes the blanks off both ends, of which only those at the end fill out the field.
    const std::size_t blanks = written.LeadingBlanks(record, i);
    if (blanks > 0) row.SetValue(first + i, Concat(String(blanks, u' '), row.Text(first + i)));
  }
}

void NoteMalformedDbaseDates(OGRFeature& feature, std::int64_t record, std::int32_t first,
                             WrittenDbaseValues& written, IRowBuffer& row, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (!feature.IsFieldSetAndNotNull(i) || !written.IsDate(i)) continue;
    // A year of fewer than four digits is written after blanks, as GDAL writes year 7 as "   70704", but a month and a
    // day always take two digits each, and the value fills the field.
    const std::string_view value = written.Value(record, i);
    if (value.empty() || (value.size() >= 5 && written.LeadingBlanks(record, i) + value.size() == 8 &&
                          std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })))
      continue;
    feature.SetFieldNull(i);
    row.SetValue(first + i, Variant::Null());
    notes.Note(record, Format(u"the value of \"%s\", \"%s\", is not a date, and was read as none.",
                              FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef()), FromUtf8(value)));
  }
}

void NoteCutDbaseTexts(const OGRFeature& feature, std::int64_t record, WrittenDbaseValues& written, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTString || !written.IsText(i)) continue;
    // Some writers fill a text out with NUL characters rather than blanks, which lose nothing.
    const std::string_view value = written.Value(record, i);
    const std::size_t nul = value.find('\0');
    if (nul == std::string_view::npos ||
        value.find_first_not_of(std::string_view("\0 ", 2), nul) == std::string_view::npos)
      continue;
    notes.Note(record, Format(u"the text of \"%s\" holds a NUL character, and was cut at it.",
                              FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef())));
  }
}

bool HasClampedInteger(const OGRFeature& feature) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTInteger64 || !feature.IsFieldSetAndNotNull(i)) continue;
    const GIntBig value = feature.GetFieldAsInteger64(i);
    if (value == std::numeric_limits<GIntBig>::min() || value == std::numeric_limits<GIntBig>::max()) return true;
  }
  return false;
}

std::vector<int> KeepClampedIntegers(const OGRFeature& feature, std::int64_t id, std::int32_t first,
                                     WrittenIntegers* written, const WrittenValue& as_written_in_file, IRowBuffer& row,
                                     ReadNotes& notes) {
  std::vector<int> told;
  constexpr auto kLowest = std::numeric_limits<GIntBig>::min(), kHighest = std::numeric_limits<GIntBig>::max();
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    const OGRFieldDefn& field = *feature.GetFieldDefnRef(i);
    const bool integer = field.GetType() == OFTInteger64;
    if ((!integer && field.GetType() != OFTReal) || !feature.IsFieldSetAndNotNull(i)) continue;
    // GDAL gives an integer that it clamped as the nearest double to an end of the range in a field of reals.
    const GIntBig value = integer ? feature.GetFieldAsInteger64(i) : 0;
    const double real = integer ? 0 : feature.GetFieldAsDouble(i);
    if (integer ? value != kLowest && value != kHighest : real != double(kLowest) && real != -double(kLowest)) continue;

    const String name = FromUtf8(field.GetNameRef());
    std::string_view as_written = written ? written->Find(id, field.GetNameRef()) : std::string_view();
    const std::string in_file = integer ? as_written_in_file(i) : std::string();
    if (IsWideInteger(in_file)) as_written = in_file;
    // An integer at an end of the range, written so, is no clamped one.
    if (IsWrittenAs(in_file, value)) continue;
    // Where the file was read whole and does not know it, it holds that very value.
    if (as_written.empty() && (!integer || (written && written->IsWhole()))) continue;
    if (!integer) {
      const double exact = std::strtod(std::string(as_written).c_str(), nullptr);
      row.SetValue(first + i, exact);
      if (std::isinf(exact)) notes.Note(id, BeyondDoubles(name, exact));
    } else if (!as_written.empty()) {
      row.SetValue(first + i, FromUtf8(as_written));
      notes.Note(id, WideIntegerNote(name, FromUtf8(as_written)));
      told.push_back(i);
    } else {
      notes.Note(id, Format(u"the value of \"%s\" lies outside the range of 64-bit integers, and was read as %s; the "
                            u"field is read as text.",
                            name, ToString(std::int64_t{value})));
      told.push_back(i);
    }
  }
  return told;
}

// Whether GDAL read an integer of the feature as another than `value`, as it is written: a real, which it cuts, or one
// beyond the range of its field, which it clamps. One beyond the 64-bit range is told of as such.
bool IsChangedInteger(const OGRFeature& feature, int field, std::string_view value) {
  const std::optional<std::pair<std::int64_t, std::int64_t>> range = IntegerRange(*feature.GetFieldDefnRef(field));
  if (!range || (range->second == INT64_MAX && IsWideInteger(value))) return false;
  const std::int64_t read = feature.GetFieldAsInteger64(field);
  if (IsWrittenAs(value, read)) return false;
  // A real that is that very integer, such as 1.0, is read without a change.
  const std::optional<double> number = WrittenNumber(value);
  return !number || *number != static_cast<double>(read);
}

String TypesFile(StringView file) { return Concat(WithoutExtension(file), u".csvt"); }

bool HasEmptyTypedValue(const OGRFeature& feature) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTString && !feature.IsFieldSetAndNotNull(i)) return true;
  }
  return false;
}

void NoteValuesOfOtherTypes(const OGRFeature& feature, const OGRFeature& written, StringView types_file,
                            std::int64_t id, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    const OGRFieldDefn& field = *feature.GetFieldDefnRef(i);
    if (field.GetType() == OFTString) continue;
    // The types file may make a field the shape, so the fields of the two readings are matched by name.
    const int same = written.GetFieldIndex(field.GetNameRef());
    if (same < 0 || !written.IsFieldSetAndNotNull(same)) continue;
    const std::string value = written.GetFieldAsString(same);
    const bool is_none = !feature.IsFieldSetAndNotNull(i);
    if (is_none ? Trim(FromUtf8(value)).empty() : !IsChangedInteger(feature, i, value)) continue;
    std::string type = OGRFieldDefn::GetFieldTypeName(field.GetType());
    if (field.GetSubType() != OFSTNone) type = type + "(" + OGRFieldDefn::GetFieldSubTypeName(field.GetSubType()) + ")";
    const String read = is_none ? String(u"none") : ToString(std::int64_t{feature.GetFieldAsInteger64(i)});
    notes.Note(id, Format(u"the value of \"%s\", \"%s\", does not %s %s, the type that \"%s\" gives the field, and "
                          u"was read as %s.",
                          FromUtf8(field.GetNameRef()), FromUtf8(value), is_none ? u"read as" : u"fit", FromUtf8(type),
                          FileName(types_file), read));
  }
}

void NoteInfiniteReals(const OGRFeature& feature, std::int64_t id, WrittenIntegers* written, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTReal || !feature.IsFieldSetAndNotNull(i)) continue;
    const double value = feature.GetFieldAsDouble(i);
    if (!std::isinf(value)) continue;
    // Infinity, written so, is read as itself.
    if (written && written->Find(id, feature.GetFieldDefnRef(i)->GetNameRef()).ends_with("Infinity")) continue;
    notes.Note(id, BeyondDoubles(FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef()), value));
  }
}

bool IsBelowDoubles(std::string_view number) {
  number.remove_prefix(std::min(number.find_first_not_of(" \t"), number.size()));
  number.remove_suffix(number.size() - std::min(number.find_last_not_of(" \t\r") + 1, number.size()));
  if (!IsDecimalNumber(number)) return false;
  const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
  if (mantissa.find_first_of("123456789") == std::string_view::npos) return false;
  return std::strtod(std::string(number).c_str(), nullptr) == 0;
}

void NoteRealsBelowDoubles(const OGRFeature& feature, std::int64_t id, const WrittenValue& written, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTReal || !feature.IsFieldSetAndNotNull(i)) continue;
    const double value = feature.GetFieldAsDouble(i);
    if (value != 0) continue;
    const std::string as_written = written(i);
    if (!IsBelowDoubles(as_written)) continue;
    notes.Note(id, BelowDoubles(FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef()), as_written, value));
  }
}

bool IsJsonFile(StringView file) {
  return HasExtension(file, u"geojson") || HasExtension(file, u"json") || HasExtension(file, u"geojsonl") ||
         HasExtension(file, u"geojsons");
}

HRESULT CheckJsonFile(StringView file, std::int64_t* records) {
  std::string bytes;
  RETURN_IF_FAILED(ReadFile(file, &bytes));
  const std::optional<std::int64_t> counted = CountJsonRecords(bytes, ReadIsCancelled);
  if (!counted) return CancelledRead();
  *records = *counted;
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

void NoteBrokenFieldNames(const OGRFeatureDefn& layout, ReadNotes& notes) {
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    const char* const name = layout.GetFieldDefn(i)->GetNameRef();
    if (IsUtf8(name)) continue;
    notes.NoteOfFile(
        Format(u"the name of the field \"%s\" holds bytes that are not UTF-8, which were read as the "
               u"replacement character U+FFFD.",
               FromUtf8(name)));
  }
}

void NoteBrokenTexts(const OGRFeature& feature, std::int64_t id, ReadNotes& notes) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() != OFTString || !feature.IsFieldSetAndNotNull(i)) continue;
    if (IsUtf8(feature.GetFieldAsString(i))) continue;
    notes.Note(id, BrokenTextNote(FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef())));
  }
}

bool MayWriteFinerTimes(StringView file) {
  std::ifstream in(ToUtf8(file), std::ios::binary);
  // How far a time's text has been seen: a colon, the two digits of its seconds, a point, then its digits.
  enum { kNone, kColon, kTens, kSeconds, kFraction } seen = kNone;
  int digits = 0;
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    for (const char c : std::span(chunk.data(), static_cast<std::size_t>(in.gcount()))) {
      const bool digit = c >= '0' && c <= '9';
      if (seen == kFraction && digit) {
        if (++digits > 3 && c != '0') return true;
      } else if (seen == kColon && digit) {
        seen = kTens;
      } else if (seen == kTens && digit) {
        seen = kSeconds;
      } else if (seen == kSeconds && c == '.') {
        seen = kFraction;
        digits = 0;
      } else {
        seen = c == ':' ? kColon : kNone;
      }
    }
  }
  return false;
}

bool MayWriteBelowDoubles(StringView file) {
  std::ifstream in(ToUtf8(file), std::ios::binary);
  // How far an exponent has been seen: its letter, its minus sign, then its digits; and the zeros in a row.
  enum { kNone, kLetter, kMinus } seen = kNone;
  int exponent = 0, zeros = 0;
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    for (const char c : std::span(chunk.data(), static_cast<std::size_t>(in.gcount()))) {
      const bool digit = c >= '0' && c <= '9';
      zeros = c == '0' ? zeros + 1 : 0;
      if (zeros >= 300) return true;
      if (seen == kMinus && digit) {
        exponent = std::min(exponent * 10 + (c - '0'), 1000);
        if (exponent >= 300) return true;
      } else if (seen == kLetter && c == '-') {
        seen = kMinus;
        exponent = 0;
      } else {
        seen = c == 'e' || c == 'E' ? kLetter : kNone;
      }
    }
  }
  return false;
}

SystemTime TimeOf(const OGRFeature& feature, int field) {
  SystemTime time;
  float seconds = 0;
  feature.GetFieldAsDateTime(field, &time.year, &time.month, &time.day, &time.hour, &time.minute, &seconds, nullptr);
  const int milliseconds = static_cast<int>(std::lround(seconds * 1000));
  time.second = std::min(milliseconds, 59'999) / 1000;
  time.millisecond = std::min(milliseconds, 59'999) % 1000;
  // The nearest millisecond to the end of a minute is the next minute's first, where the calendar has the time; a
  // 60th second is read as the end of the 59th.
  if (milliseconds < 60'000 || seconds >= 60) return time;
  const std::optional<Date> last = CalendarDate(time);
  const std::optional<SystemTime> next =
      last ? CalendarTime(FromUnixMilliseconds(ToUnixMilliseconds(*last) + 1)) : std::nullopt;
  return next ? *next : time;
}

std::vector<std::pair<int, Date>> NoteChangedTimes(const OGRFeature& feature, std::int64_t id, bool digits_written,
                                                   const WrittenValue* written, ReadNotes& notes) {
  constexpr int kUtc = 100;  // GDAL's zone flag for UTC, which counts quarter hours from there.
  std::vector<std::pair<int, Date>> finer;
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    // A GeoPackage's field of dates may hold a time, with its offset, which GDAL keeps.
    const OGRFieldType type = feature.GetFieldDefnRef(i)->GetType();
    if ((type != OFTDateTime && type != OFTDate) || !feature.IsFieldSetAndNotNull(i)) continue;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
    float second = 0;
    feature.GetFieldAsDateTime(i, &year, &month, &day, &hour, &minute, &second, &zone);
    const String name = FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef());
    if (zone > kUtc || (zone > 1 && zone < kUtc)) notes.Note(id, OffsetNote(name, (zone - kUtc) * 15));
    // GDAL holds the seconds in single precision, whose error within a minute is a few microseconds, so that 59.999999
    // seconds are 60 to it: where the file's text of the time is known, that tells its seconds.
    const String text = written ? FromUtf8((*written)(i)) : String();
    if (const std::optional<IsoFields> read = text.empty() ? std::nullopt : ReadIsoFields(text);
        read && read->has_day) {
      if (read->time.second == 60) notes.Note(id, LeapSecondNote(name));
      if (const std::optional<Date> nearest = FinerStoredTime(text)) {
        notes.Note(id, FinerTimeNote(name, *nearest));
        finer.emplace_back(i, *nearest);
      }
      continue;
    }
    if (second >= 60) {
      notes.Note(id, LeapSecondNote(name));
      continue;
    }
    if (!digits_written) continue;
    // Else a time further than this from a millisecond is given to a fraction of one.
    constexpr double kFurthestFromMillisecond = 10e-6;
    const double milliseconds = static_cast<double>(second) * 1000;
    if (std::abs(milliseconds - std::round(milliseconds)) * 1e-3 <= kFurthestFromMillisecond) continue;
    if (const std::optional<Date> nearest = CalendarDate(TimeOf(feature, i)))
      notes.Note(id, FinerTimeNote(name, *nearest));
  }
  return finer;
}

void NoteTextsReadOtherwise(StringView file, ReadNotes& notes) {
  // A list or an object is noted once, however many of its texts were changed.
  std::pair<std::int64_t, std::string> cut, lone;
  std::set<std::string> names;
  ForEachJsonProperty(JsonToLookInto(file), [&](const JsonProperty& property) {
    const String name = FromUtf8(property.name);
    if (!property.name_lone_surrogate.empty() && names.insert(property.name).second) {
      notes.NoteOfFile(Format(u"the name of the field \"%s\" holds a lone surrogate, %s, which was read as the "
                              u"replacement character U+FFFD.",
                              name, FromUtf8(property.name_lone_surrogate)));
    }
    if (!property.text) return;
    const std::pair<std::int64_t, std::string> place(property.feature, property.name);
    const StringView where = property.nested ? u"a text within" : u"the text of";
    if (property.text->find('\0') != std::string::npos && std::exchange(cut, place) != place)
      notes.Note(property.feature, Format(u"%s \"%s\" holds a NUL character, and was cut at it.", where, name));
    if (!property.lone_surrogate.empty() && std::exchange(lone, place) != place) {
      notes.Note(property.feature, Format(u"%s \"%s\" holds a lone surrogate, %s, which was read as the replacement "
                                          u"character U+FFFD.",
                                          where, name, FromUtf8(property.lone_surrogate)));
    }
  });
}

}  // namespace trellion::gdb
