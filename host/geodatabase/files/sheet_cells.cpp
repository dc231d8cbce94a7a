#include "host/geodatabase/files/sheet_cells.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <libxml/xmlreader.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "host/geodatabase/files/gdal_access.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::int64_t kLargestExactInteger = std::int64_t{1} << 53;
/// GDAL counts the rows of a sheet in 32 bits. A count of repeats beyond that is taken as that many, which keeps the
/// number of the next row within 64 bits however often a broken file repeats one.
constexpr std::size_t kMostRepeatedRows = std::size_t{1} << 31;
/// The most characters that a cell holds, as spreadsheets keep them.
constexpr std::size_t kMostCellCharacters = 32767;
/// The most times that GDAL reads a row as repeated. It reads no row of a sheet from one repeated otherwise, or fewer
/// than once, on, and hands over the rows above it without a word.
constexpr std::int64_t kMostRowRepeatsRead = 10000;

/// What the cells of a column below the first row hold, as GDAL tells a type by them.
struct Kinds {
  bool integers = false;       ///< Within 32 bits.
  bool wide_integers = false;  ///< Beyond 32 bits but within 2^53, which a double holds.
  bool reals = false;
  bool dates = false;
  bool times = false;
  bool others = false;  ///< Texts, truth values, integers beyond 2^53.
};

void Take(Kinds& kinds, std::string_view type, std::string_view value) {
  if (type == "float" || type == "currency" || type == "percentage") {
    std::int64_t integer = 0;
    const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), integer);
    if (type == "percentage" || failed != std::errc() || end != value.data() + value.size())
      kinds.reals = true;
    else if (std::in_range<std::int32_t>(integer))
      kinds.integers = true;
    else if (integer >= -kLargestExactInteger && integer <= kLargestExactInteger)
      kinds.wide_integers = true;
    else
      kinds.others = true;
  } else if (type == "date") {
    kinds.dates = true;
  } else if (type == "time") {
    kinds.times = true;
  } else {
    kinds.others = true;
  }
}

std::optional<FieldType> TypeHeld(const Kinds& kinds) {
  const bool numbers = kinds.integers || kinds.wide_integers || kinds.reals;
  if (kinds.others || kinds.times || (numbers && kinds.dates)) return std::nullopt;
  if (kinds.dates) return FieldType::Date;
  if (kinds.reals || kinds.wide_integers) return FieldType::Double;
  if (kinds.integers) return FieldType::Long;
  return std::nullopt;
}

/// Takes a time of day with a part of a second, such as PT01H02M03.5S, which GDAL reads without the part in a column of
/// times, as 01:02:03, as the text of its cell that GDAL reads and the one with the part, 01:02:03.500.
void TakeSplitSecond(const std::string& value, std::int64_t row, std::size_t column, std::size_t columns,
                     OdsSheet& sheet) {
  int hour = 0, minute = 0;
  float second = 0;
  char end = 0;
  if (column >= columns || std::sscanf(value.c_str(), "PT%dH%dM%f%c", &hour, &minute, &second, &end) != 4 ||
      end != 'S' || second == std::floor(second))
    return;
  char read[32], written[32];
  std::snprintf(read, sizeof read, "%02d:%02d:%02d", hour, minute, static_cast<int>(second));
  std::snprintf(written, sizeof written, "%02d:%02d:%06.3f", hour, minute, second);
  sheet.texts.push_back({row, column, read, written});
}

/// An attribute of the reader's element, as GDAL reads it by its name with the prefix; empty where it has none.
std::string Attribute(xmlTextReader& reader, const char* name) {
  xmlChar* const value = xmlTextReaderGetAttribute(&reader, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

std::size_t Repeats(xmlTextReader& reader, const char* name) {
  const std::string text = Attribute(reader, name);
  std::size_t count = 1;
  std::from_chars(text.data(), text.data() + text.size(), count);
  return count;
}

/// Whether GDAL reads a row whose count of repeats is written as `text` as repeated that often, as it reads the count:
/// by its leading digits, after blanks and a sign, and as 0 where it has none.
bool RowRepeatsRead(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
    text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') return false;
    text.remove_prefix(1);
  }
  std::int64_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    count = count * 10 + (c - '0');
    if (count > kMostRowRepeatsRead) return false;
  }
  return count >= 1;
}

/// Whether the file holds anywhere an element of blanks, a tab or a line break of a text, or a time with a part of a
/// second.
bool HoldsMisreadTexts(VSILFILE& file) {
  constexpr std::string_view kElement = "<text:";
  constexpr std::string_view kSpacings[] = {"s ", "s/", "s>", "tab", "line-break"};
  std::string buffer(1 << 20, '\0');
  std::size_t kept = 0;  // Of the end of the last read, where an element may begin.
  bool unread_below = false;  // Whether a row repeated as GDAL does not read it is above, in the same sheet.
  for (;;) {
    if (ReadIsCancelled()) return false;
    const std::size_t got = VSIFReadL(buffer.data() + kept, 1, buffer.size() - kept, &file);
    const std::string_view text(buffer.data(), kept + got);
    for (std::size_t at = text.find(kElement); at != std::string_view::npos; at = text.find(kElement, at + 1)) {
      const std::string_view rest = text.substr(at + kElement.size());
      for (const std::string_view spacing : kSpacings) {
        if (rest.starts_with(spacing)) return true;
      }
    }
    if (text.find("<text:p>of:=") != std::string_view::npos) return true;
    // A row repeated as GDAL does not read it matters only where a value is in or below it in its sheet, as empty rows
    // below the last are repeated as often as a sheet has rows. A count that is not written plainly is read as XML.
    constexpr std::string_view kRepeats = "table:number-rows-repeated=";
    bool unplain = false;
    const auto unread_from = [&](std::size_t from) {
      for (std::size_t at = text.find(kRepeats, from); at != std::string_view::npos; at = text.find(kRepeats, at + 1)) {
        const std::string_view value = text.substr(at + kRepeats.size(), 16);
        const std::size_t end = value.size() > 1 ? value.find(value[0], 1) : std::string_view::npos;
        if (end == std::string_view::npos || (value[0] != '"' && value[0] != '\'')) unplain = true;
        const std::string_view count = unplain ? std::string_view() : value.substr(1, end - 1);
        if (unplain || count.find_first_not_of("0123456789") != std::string_view::npos || !RowRepeatsRead(count))
          return at;
      }
      return std::string_view::npos;
    };
    for (std::size_t at = unread_below ? 0 : unread_from(0); at != std::string_view::npos; at = unread_from(at)) {
      if (unplain) return true;
      const std::size_t value = std::min(text.find("office:value-type", at), text.find("<text:p", at));
      const std::size_t sheet_end = text.find("</table:table>", at);
      if (value < sheet_end) return true;
      unread_below = sheet_end == std::string_view::npos;
      if (unread_below) break;
      at = sheet_end;
    }
    constexpr std::string_view kTime = "office:time-value=\"";
    for (std::size_t at = text.find(kTime); at != std::string_view::npos; at = text.find(kTime, at + 1)) {
      const std::string_view value = text.substr(at + kTime.size(), 32);
      if (value.substr(0, value.find('"')).find('.') != std::string_view::npos) return true;
    }
    if (got == 0) return false;
    kept = std::min<std::size_t>(text.size(), 64);
    std::copy(text.end() - kept, text.end(), buffer.begin());
  }
}

using XmlReader = std::unique_ptr<xmlTextReader, void (*)(xmlTextReader*)>;

/// A reader of the XML of the file at `path`, which may be in a zip; none where the file is not there. External
/// entities and the network stay unused.
XmlReader ReadXml(const std::string& path) {
  VSILFILE* const file = VSIFOpenL(path.c_str(), "rb");
  if (!file) return {nullptr, xmlFreeTextReader};
  // The reader closes the file, also where it cannot be made.
  return {
      xmlReaderForIO(
          [](void* from, char* buffer, int size) -> int {
            if (ReadIsCancelled()) return -1;
            return static_cast<int>(VSIFReadL(buffer, 1, static_cast<std::size_t>(size), static_cast<VSILFILE*>(from)));
          },
          [](void* from) -> int { return VSIFCloseL(static_cast<VSILFILE*>(from)); }, file, nullptr, nullptr,
          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeTextReader};
}

/// Whether the file at `path` holds `what` anywhere, which takes a small part of the time of reading it as XML.
bool FileHolds(const std::string& path, std::string_view what) {
  VSILFILE* const file = VSIFOpenL(path.c_str(), "rb");
  if (!file) return false;
  std::string buffer(1 << 20, '\0');
  std::size_t kept = 0;
  bool holds = false;
  for (std::size_t got = 1; !holds && got > 0 && !ReadIsCancelled();) {
    got = VSIFReadL(buffer.data() + kept, 1, buffer.size() - kept, file);
    const std::string_view text(buffer.data(), kept + got);
    holds = text.find(what) != std::string_view::npos;
    kept = std::min(text.size(), what.size());
    std::copy(text.end() - kept, text.end(), buffer.begin());
  }
  VSIFCloseL(file);
  return holds;
}

std::string_view NameOf(xmlTextReader& reader) {
  return reinterpret_cast<const char*>(xmlTextReaderConstLocalName(&reader));
}

}  // namespace

HRESULT ReadXlsxTexts(StringView path, StringView sheet, std::vector<OdsCellText>* texts) {
  texts->clear();
  const std::string zip = "/vsizip/" + ToUtf8(AbsolutePath(path)) + "/";
  // The shared texts that GDAL reads with a guide to reading, by their place.
  std::map<std::size_t, std::pair<std::string, std::string>> guided;
  if (!FileHolds(zip + "xl/sharedStrings.xml", "rPh")) return ReadIsCancelled() ? CancelledRead() : S_OK;
  {
    const XmlReader reader = ReadXml(zip + "xl/sharedStrings.xml");
    std::size_t at = 0;
    int guide_depth = 0;
    bool in_text = false, guided_text = false;
    std::string read, shown;
    for (int status = reader ? xmlTextReaderRead(reader.get()) : 0; status == 1;
         status = xmlTextReaderRead(reader.get())) {
      const int node = xmlTextReaderNodeType(reader.get());
      const std::string_view name = NameOf(*reader);
      const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
      if (node == XML_READER_TYPE_ELEMENT && name == "si") {
        read.clear();
        shown.clear();
        guided_text = false;
      } else if (node == XML_READER_TYPE_END_ELEMENT && name == "si") {
        if (guided_text && read != shown) guided[at] = {read, shown};
        ++at;
      } else if (node == XML_READER_TYPE_ELEMENT && name == "rPh" && !empty) {
        ++guide_depth;
        guided_text = true;
      } else if (node == XML_READER_TYPE_END_ELEMENT && name == "rPh") {
        --guide_depth;
      } else if (name == "t") {
        in_text = node == XML_READER_TYPE_ELEMENT && !empty;
      } else if (in_text && (node == XML_READER_TYPE_TEXT || node == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                             node == XML_READER_TYPE_WHITESPACE)) {
        const char* const value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()));
        read += value;
        if (guide_depth == 0) shown += value;
      }
    }
  }
  if (ReadIsCancelled()) return CancelledRead();
  if (guided.empty()) return S_OK;

  // The sheet's file, by the relation that the workbook names it by.
  std::string relation, target;
  for (const auto& [file, element, key, wanted] : {std::tuple<const char*, std::string_view, const char*, std::string*>{
                                                       "xl/workbook.xml", "sheet", "name", &relation},
                                                   {"xl/_rels/workbook.xml.rels", "Relationship", "Id", &target}}) {
    const XmlReader reader = ReadXml(zip + file);
    const std::string looked_for = wanted == &relation ? ToUtf8(sheet) : relation;
    for (int status = reader ? xmlTextReaderRead(reader.get()) : 0; status == 1 && wanted->empty();
         status = xmlTextReaderRead(reader.get())) {
      if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT || NameOf(*reader) != element) continue;
      if (Attribute(*reader, key) != looked_for) continue;
      *wanted = wanted == &relation ? Attribute(*reader, "r:id") : Attribute(*reader, "Target");
    }
    if (wanted->empty()) return S_OK;
  }
  const XmlReader reader = ReadXml(zip + (target.starts_with('/') ? target.substr(1) : "xl/" + target));
  std::int64_t row = 0;
  std::size_t column = 0;
  bool shared = false, in_value = false;
  for (int status = reader ? xmlTextReaderRead(reader.get()) : 0; status == 1;
       status = xmlTextReaderRead(reader.get())) {
    const int node = xmlTextReaderNodeType(reader.get());
    const std::string_view name = NameOf(*reader);
    if (node == XML_READER_TYPE_ELEMENT && name == "c") {
      // A cell is named by its column's letters and its row, as B5.
      const std::string place = Attribute(*reader, "r");
      std::size_t letters = 0;
      column = 0;
      for (; letters < place.size() && place[letters] >= 'A' && place[letters] <= 'Z'; ++letters)
        column = column * 26 + static_cast<std::size_t>(place[letters] - 'A' + 1);
      --column;
      std::from_chars(place.data() + letters, place.data() + place.size(), row);
      shared = Attribute(*reader, "t") == "s" && letters > 0;
    } else if (name == "v") {
      in_value = shared && node == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(reader.get()) != 1;
    } else if (in_value && node == XML_READER_TYPE_TEXT) {
      const std::string_view value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()));
      std::size_t at = 0;
      std::from_chars(value.data(), value.data() + value.size(), at);
      if (const auto found = guided.find(at); found != guided.end() && row > 1)
        texts->push_back({row, column, found->second.first, found->second.second});
    }
  }
  return ReadIsCancelled() ? CancelledRead() : S_OK;
}

bool IsSpreadsheet(StringView path) {
  return HasExtension(path, u"ods") || HasExtension(path, u"xlsx") || HasExtension(path, u"xlsm");
}

bool IsSheetOfNamesAlone(const std::string& read_path, OGRLayer& layer) {
  const OGRFeatureDefn& layout = *layer.GetLayerDefn();
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    if (layout.GetFieldDefn(i)->GetNameRef() != "Field" + std::to_string(i + 1)) return false;
  }
  if (layout.GetFieldCount() == 0 || layer.GetFeatureCount(TRUE) != 1) return false;
  // A first row that names fields Field1 and on above a single row reads the same, and is told by its two rows where
  // no row names the fields.
  const CPLConfigOptionSetter ods("OGR_ODS_HEADERS", "DISABLE", false);
  const CPLConfigOptionSetter xlsx("OGR_XLSX_HEADERS", "DISABLE", false);
  const GDALDatasetUniquePtr rows(
      GDALDataset::Open(read_path.c_str(), GDAL_OF_VECTOR, ReadersFor(FromUtf8(read_path))));
  OGRLayer* const same = rows ? rows->GetLayerByName(layer.GetName()) : nullptr;
  const bool alone = same && same->GetFeatureCount(TRUE) == 1;
  CPLErrorReset();
  return alone;
}

void NoteNumbersAsNames(const OGRFeatureDefn& layout, StringView row, ReadNotes& notes) {
  int numbers = 0;
  const char* first = nullptr;
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    const char* const name = layout.GetFieldDefn(i)->GetNameRef();
    if (CPLGetValueType(name) == CPL_VALUE_STRING) continue;
    if (numbers++ == 0) first = name;
  }
  if (numbers == 0) return;
  const StringView item = row == u"line" ? u"record" : u"row";
  notes.NoteOfFile(numbers == 1 ? Format(u"the first %s, which names the fields, holds a number, %s, which was read as "
                                         u"the name of a field and not as a value; put a %s of names above it to read "
                                         u"it as a %s.",
                                         row, FromUtf8(first), row, item)
                                : Format(u"the first %s, which names the fields, holds %s numbers, such as %s, which "
                                         u"were read as the names of fields and not as values; put a %s of names "
                                         u"above it to read it as a %s.",
                                         row, numbers, FromUtf8(first), row, item));
}

HRESULT ReadOdsSheet(StringView path, StringView sheet, std::size_t columns, bool with_types, OdsSheet* read) {
  *read = {};
  read->types.assign(columns, std::nullopt);
  read->times.assign(columns, false);
  const std::string content = "/vsizip/" + ToUtf8(AbsolutePath(path)) + "/content.xml";
  VSILFILE* const file = VSIFOpenL(content.c_str(), "rb");
  if (!file) return Failure(E_FAIL, Format(u"Cannot read \"%s\": it holds no sheets.", path));
  // Looking for the elements of blanks, tabs and line breaks takes a small part of the time of reading the XML.
  if (!with_types && !HoldsMisreadTexts(*file)) {
    VSIFCloseL(file);
    return ReadIsCancelled() ? CancelledRead() : S_OK;
  }
  VSIFSeekL(file, 0, SEEK_SET);
  // The reader closes the file, also where it cannot be made. External entities and the network stay unused.
  const std::unique_ptr<xmlTextReader, void (*)(xmlTextReader*)> reader(
      xmlReaderForIO(
          [](void* from, char* buffer, int size) -> int {
            if (ReadIsCancelled()) return -1;
            return static_cast<int>(VSIFReadL(buffer, 1, static_cast<std::size_t>(size), static_cast<VSILFILE*>(from)));
          },
          [](void* from) -> int { return VSIFCloseL(static_cast<VSILFILE*>(from)); }, file, nullptr, nullptr,
          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeTextReader);
  if (!reader) return Failure(E_FAIL, Format(u"Cannot read \"%s\".", path));

  const std::string wanted = ToUtf8(sheet);
  std::vector<Kinds> kinds(columns);
  bool in_sheet = false;
  std::int64_t row = 0, next_row = 1, rows = 1;
  std::size_t column = 0;
  // The first row repeated as GDAL does not read it, with its count as written, where one is.
  std::int64_t unread_row = 0;
  std::string unread_repeats;
  // The text cell being read, where one is.
  struct {
    bool open = false, of_formula = false, in_paragraph = false, spaced = false;
    int paragraphs = 0;
    std::size_t column = 0, columns = 0;
    OdsCellText text;
  } cell;
  int status = 0;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int node = xmlTextReaderNodeType(reader.get());
    const std::string_view name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get()));
    const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
    if (node == XML_READER_TYPE_END_ELEMENT && name == "table:table" && in_sheet) break;
    if (!in_sheet && !(node == XML_READER_TYPE_ELEMENT && name == "table:table")) continue;
    if (cell.in_paragraph && (node == XML_READER_TYPE_TEXT || node == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                              node == XML_READER_TYPE_WHITESPACE)) {
      const char* const value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()));
      cell.text.read += value;
      cell.text.written += value;
      continue;
    }
    if (node == XML_READER_TYPE_END_ELEMENT) {
      if (name == "text:p") cell.in_paragraph = false;
      if (name != "table:table-cell" || !cell.open) continue;
      cell.open = false;
      // A cell of a formula is read as GDAL works it out, and one of a text that begins as a formula as its text.
      cell.text.formula = !cell.of_formula && cell.text.written.starts_with("of:=");
      // A repeated row or cell is told of as the first of them, and only a few of the rows, as none holds much.
      for (std::int64_t r = row; (cell.spaced || cell.text.formula) && row > 1 && r < row + std::min<std::int64_t>(rows, 1000); ++r) {
        for (std::size_t k = cell.column; k < columns && k < cell.column + cell.columns; ++k) {
          cell.text.row = r;
          cell.text.column = k;
          read->texts.push_back(cell.text);
        }
      }
      continue;
    }
    if (node != XML_READER_TYPE_ELEMENT) continue;
    // Empty rows below the last are repeated as often as a sheet has rows; a value in or below one would be lost.
    if (unread_row > 0 && (name == "text:p" || ((name == "table:table-cell" || name == "table:covered-table-cell") &&
                                                !Attribute(*reader, "office:value-type").empty()))) {
      return Failure(E_FAIL, Format(u"Cannot read \"%s\": row %s of the sheet \"%s\" is repeated %s times, where a row "
                                    u"is read repeated from 1 to %s times, so that it and the rows below it would be "
                                    u"lost.",
                                    path, unread_row, sheet, FromUtf8(unread_repeats), kMostRowRepeatsRead));
    }
    if (name == "table:table") {
      in_sheet = Attribute(*reader, "table:name") == wanted;
    } else if (name == "table:table-row") {
      row = next_row;
      if (xmlChar* const written =
              xmlTextReaderGetAttribute(reader.get(), reinterpret_cast<const xmlChar*>("table:number-rows-repeated"))) {
        const std::string repeats = reinterpret_cast<const char*>(written);
        xmlFree(written);
        if (unread_row == 0 && !RowRepeatsRead(repeats)) {
          unread_row = row;
          unread_repeats = repeats;
        }
      }
      rows = static_cast<std::int64_t>(std::min(Repeats(*reader, "table:number-rows-repeated"), kMostRepeatedRows));
      next_row += rows;
      column = 0;
    } else if (name == "table:table-cell" || name == "table:covered-table-cell") {
      const std::size_t repeats = Repeats(*reader, "table:number-columns-repeated");
      const std::string type = Attribute(*reader, "office:value-type");
      if (row > 1 && !type.empty()) {
        const std::string value = Attribute(*reader, "office:value");
        for (std::size_t k = column; k < columns && k < column + repeats; ++k) Take(kinds[k], type, value);
      }
      if (row > 1 && type == "time")
        TakeSplitSecond(Attribute(*reader, "office:time-value"), row, column, columns, *read);
      if (!empty && type == "string" && name == "table:table-cell")
        cell = {.open = true, .of_formula = !Attribute(*reader, "table:formula").empty(), .column = column,
                .columns = repeats};
      column += repeats;
    } else if (cell.open && name == "text:p") {
      // GDAL joins the paragraphs of a cell by line breaks.
      if (cell.paragraphs++ > 0) {
        cell.text.read += '\n';
        cell.text.written += '\n';
      }
      cell.in_paragraph = !empty;
    } else if (cell.in_paragraph && (name == "text:s" || name == "text:tab" || name == "text:line-break")) {
      const std::size_t blanks = name == "text:s" ? Repeats(*reader, "text:c") : 1;
      if (blanks > kMostCellCharacters) {
        return Failure(E_FAIL, Format(u"Cannot read \"%s\": a cell in row %s of the sheet \"%s\" holds a run of %s "
                                      u"blanks, more than the %s characters that a cell holds.",
                                      path, row, sheet, blanks, kMostCellCharacters));
      }
      cell.spaced = true;
      cell.text.written += name == "text:tab"          ? std::string(1, '\t')
                           : name == "text:line-break" ? std::string(1, '\n')
                                                       : std::string(blanks, ' ');
    }
  }
  if (ReadIsCancelled()) return CancelledRead();
  if (status < 0) return Failure(E_FAIL, Format(u"Cannot read \"%s\": its sheets are not well-formed XML.", path));
  for (std::size_t k = 0; k < columns; ++k) {
    read->types[k] = TypeHeld(kinds[k]);
    read->times[k] = kinds[k].times && !kinds[k].others && !kinds[k].dates && !kinds[k].reals && !kinds[k].integers &&
                     !kinds[k].wide_integers;
  }
  return S_OK;
}

}  // namespace trellion::gdb
