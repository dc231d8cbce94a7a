#include "host/geodatabase/files/vector_writer.h"

#include <libxml/tree.h>
#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/api/shape.h"
#include "host/geodatabase/field_matching.h"
#include "host/geodatabase/field_values.h"
#include "host/geodatabase/files/gdal_access.h"
#include "host/geodatabase/files/read_warnings.h"
#include "host/geodatabase/files/sheet_cells.h"
#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/names.h"
#include "host/geometry/ogr_reference.h"
#include "host/geometry/wkb.h"
#include "platform/date.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr StringView kShapefileCompanions[] = {u"shx", u"dbf", u"prj", u"cpg", u"qix", u"sbn", u"sbx"};
constexpr std::size_t kLongestDbaseText = 254;
// A dBASE table writes a number as its digits, with a fixed count of decimals, in a field of at most this many
// characters. GDAL's own field of 24 with 15 decimals holds most reals, and is kept where it holds them all.
constexpr int kWidestDbaseNumber = 255;
constexpr int kDbaseRealWidth = 24, kDbaseRealDecimals = 15;
// The first line of a delimited text names the fields, as it is read, where GDAL takes one that holds a number for the
// first record.
constexpr const char* kHeaders[] = {"HEADERS=YES", nullptr};
/// The name of a file's draft, as it is written again in its scratch folder.
constexpr StringView kDraft = u".draft";
/// What a new or appended row of a delimited text holds in place of an empty text until the file is written: a byte
/// that no UTF-8 text holds.
constexpr const char* kEmptyTextMark = "\xff";
/// What a text of a JSON file that begins as an array or an object holds before it until the file is written, since
/// GDAL would write it as the array or the object that it reads as: a byte that no UTF-8 text holds, so that GDAL writes
/// a string, and which is then taken out.
constexpr char kJsonTextMark = '\xfe';
/// What the text of a number appended to a field of a JSON file that GDAL reads as one of texts, as it holds no values,
/// begins with until the file is written, when the quotes around it are taken out with it: a byte that no UTF-8 text
/// holds.
constexpr char kJsonNumberMark = '\xfd';
/// What a text of an .ods that begins as a formula does, "of:=", begins with until the file is written: U+FFFE, which no
/// text written to XML holds, as it is left out of each.
constexpr std::string_view kFormulaTextMark = "\xEF\xBF\xBE";
/// GDAL writes a member of a zip from a block of at most 2 GB at a time.
constexpr std::size_t kZipBlock = std::size_t{1} << 30;

/// The places that a real takes in a field of a dBASE table so that it reads back as itself, as a single-precision
/// number where `single`: before the point, with its sign, and after it.
struct RealPlaces {
  int whole = 1;
  int decimals = 0;
};

RealPlaces PlacesOf(double real, bool single) {
  // The shortest digits that read back as the number, as in -1.25e-07, tell how many places it takes.
  char digits[64];
  const char* const end =
      single
          ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(real), std::chars_format::scientific).ptr
          : std::to_chars(digits, digits + sizeof digits, real, std::chars_format::scientific).ptr;
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  const std::size_t mark = text.find('e');
  const std::size_t point = text.find('.');
  const int shown = point < mark ? static_cast<int>(mark - point - 1) : 0;
  int exponent = 0;
  const char* const from = text.data() + mark + (text[mark + 1] == '+' ? 2 : 1);
  std::from_chars(from, text.data() + text.size(), exponent);
  return {(std::signbit(real) ? 1 : 0) + std::max(1, exponent + 1), std::max(0, shown - exponent)};
}

/// A real as a dBASE table writes it with `decimals`, as GDAL does, without the blanks before it; empty where it
/// takes more than a field can hold.
std::string DbaseRealText(double real, int decimals) {
  char digits[2 * kWidestDbaseNumber + 320];
  const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, real, std::chars_format::fixed, decimals);
  return failed == std::errc() ? std::string(digits, end) : std::string();
}

/// Appends the shortest text that reads back as the real, as a single-precision number where `single`, in plain digits
/// where people write them so: GDAL writes a CSV file's reals in 15 significant digits, which may read back as another
/// number.
void AppendShortest(double real, bool single, std::string& text) {
  const double size = std::abs(real);
  const auto form =
      size == 0 || (size >= 1e-5 && size < 1e16) ? std::chars_format::fixed : std::chars_format::scientific;
  char digits[64];
  const char* const end = single ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(real), form).ptr
                                 : std::to_chars(digits, digits + sizeof digits, real, form).ptr;
  text.append(digits, static_cast<std::size_t>(end - digits));
}

/// The coordinates of the shape in well-known text, as `(1 2,3 4)` for a line, in the shortest digits that read back as
/// them.
void AppendWktBody(const OGRGeometry& shape, std::string& text) {
  const bool z = shape.Is3D(), m = shape.IsMeasured();
  const auto append_point = [&](double x, double y, double height, double measure) {
    AppendShortest(x, false, text);
    for (const auto& [kept, value] : {std::pair(true, y), std::pair(z, height), std::pair(m, measure)}) {
      if (!kept) continue;
      text += ' ';
      AppendShortest(value, false, text);
    }
  };
  const auto append_points = [&](const OGRSimpleCurve& line) {
    text += '(';
    for (int i = 0; i < line.getNumPoints(); ++i) {
      if (i > 0) text += ',';
      append_point(line.getX(i), line.getY(i), line.getZ(i), line.getM(i));
    }
    text += ')';
  };
  switch (wkbFlatten(shape.getGeometryType())) {
    case wkbPoint: {
      const OGRPoint& point = *shape.toPoint();
      text += '(';
      append_point(point.getX(), point.getY(), point.getZ(), point.getM());
      text += ')';
      return;
    }
    case wkbLineString:
      return append_points(*shape.toLineString());
    case wkbPolygon: {
      text += '(';
      for (const OGRLinearRing* ring : *shape.toPolygon()) {
        if (text.back() == ')') text += ',';
        append_points(*ring);
      }
      text += ')';
      return;
    }
    default: {
      text += '(';
      for (const OGRGeometry* member : *shape.toGeometryCollection()) {
        if (text.back() == ')') text += ',';
        AppendWktBody(*member, text);
      }
      text += ')';
    }
  }
}

/// The shape in well-known text, as GDAL writes it in a CSV file but in the shortest digits that read back as its
/// coordinates, where GDAL gives 15 significant digits.
std::string WktOf(const OGRGeometry& shape) {
  std::string text = shape.getGeometryName();
  const bool z = shape.Is3D(), m = shape.IsMeasured();
  text += z && m ? " ZM " : z ? " Z " : m ? " M " : " ";
  if (shape.IsEmpty()) return text + "EMPTY";
  AppendWktBody(shape, text);
  return text;
}

/// The number that a real written to a GeoJSON file reads back as, where that is another: GDAL writes it in 17
/// significant figures, but in 15 where those of 17 hold a run of zeros or nines, as 0.1 for 0.10000000000000002.
std::optional<double> JsonRealChanged(double real) {
  char digits[64];
  const char* const end = std::to_chars(digits, digits + sizeof digits, real, std::chars_format::general, 17).ptr;
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  const std::string_view figures = text.substr(0, text.find('e'));
  if (figures.find("0000") == std::string_view::npos && figures.find("9999") == std::string_view::npos)
    return std::nullopt;
  // GDAL gives a coordinate the text that it gives a real, and tells that of a shape.
  OGRPoint point(real, 0);
  const char* const options[] = {"SIGNIFICANT_FIGURES=17", nullptr};
  char* const written = OGR_G_ExportToJsonEx(OGRGeometry::ToHandle(&point), const_cast<char**>(options));
  double read = real;
  if (const std::string_view json = written ? written : ""; json.find('[') != std::string_view::npos) {
    const std::size_t from = json.find_first_not_of(' ', json.find('[') + 1);
    std::from_chars(json.data() + from, json.data() + json.size(), read);
  }
  CPLFree(written);
  return read == real || (std::isnan(read) && std::isnan(real)) ? std::nullopt : std::optional(read);
}

/// Appends the coordinates of each point of the shape, in order: x and y, and z where `z`.
void AppendCoordinates(const OGRGeometry& shape, bool z, std::vector<double>& coordinates) {
  const auto append_point = [&](double x, double y, double height) {
    coordinates.push_back(x);
    coordinates.push_back(y);
    if (z) coordinates.push_back(height);
  };
  if (const auto* point = dynamic_cast<const OGRPoint*>(&shape)) {
    append_point(point->getX(), point->getY(), point->getZ());
  } else if (const auto* line = dynamic_cast<const OGRSimpleCurve*>(&shape)) {
    for (int i = 0; i < line->getNumPoints(); ++i) append_point(line->getX(i), line->getY(i), line->getZ(i));
  } else if (const auto* polygon = dynamic_cast<const OGRCurvePolygon*>(&shape)) {
    for (const OGRCurve* ring : *polygon) AppendCoordinates(*ring, z, coordinates);
  } else if (const auto* members = dynamic_cast<const OGRGeometryCollection*>(&shape)) {
    for (const OGRGeometry* member : *members) AppendCoordinates(*member, z, coordinates);
  }
}

/// Endings of formats that keep each coordinate as the double that it is, so that none reads back as another number.
constexpr StringView kEndingsOfExactCoordinates[] = {u"shp", u"gpkg", u"fgb"};

/// How GDAL writes the reals of a format of text in fewer figures than they may take, with printf's form of them.
struct RealForm {
  StringView ending;
  const char* form;
  StringView format;
};

constexpr RealForm kRealForms[] = {
    {u"kml", "%.15g", u"KML"},
    {u"kmz", "%.15g", u"KML"},
    {u"gml", "%.15g", u"GML"},
    {u"xlsx", "%.16g", u"a spreadsheet"},
    {u"xlsm", "%.16g", u"a spreadsheet"},
    {u"ods", "%.16f", u"a spreadsheet"},
    // A new CSV file is handed the texts of its reals.
    {u"csv", "%.15g", u"a CSV file that is appended to"},
};

/// The formats that a copy does not append to, as it would fail or change the rows already there only once the new
/// ones were written. GDAL opens a GML file for reading alone, and appends to KML through a driver that rewrites each
/// row of the file, with its coordinates in 15 significant figures and a height of 0 for each point, in a time that
/// grows with the square of the rows.
constexpr std::pair<StringView, StringView> kFormatsNotAppendedTo[] = {{u"gml", u"GML"}, {u"xml", u"GML"}, {u"kml", u"KML"}};

/// The formats of XML that GDAL writes, whose readers take a CR, as in a CR LF, for an LF, as XML has them read.
constexpr std::pair<StringView, StringView> kXmlFormats[] = {
    {u"kml", u"KML"}, {u"gml", u"GML"}, {u"xlsx", u"a spreadsheet"}, {u"ods", u"a spreadsheet"}};

/// The name of the format of XML that the file is written in, or empty.
StringView XmlFormatOf(StringView path) {
  for (const auto& [ending, format] : kXmlFormats) {
    if (HasExtension(path, ending)) return format;
  }
  return {};
}

/// The text without the characters that XML cannot hold, such as U+0001 or U+FFFE, which GDAL writes as they are, so
/// that its readers leave them out, read another text or none; gives how many there were and the first. A NUL stays,
/// where GDAL cuts every text.
std::string WithoutNonXmlCharacters(const std::string& text, int* count, char32_t* first) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = std::min<std::size_t>(lead < 0x80   ? 1
                                                     : lead < 0xE0 ? 2
                                                     : lead < 0xF0 ? 3
                                                                   : 4,
                                                     text.size() - at);
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    const bool held = code == 0 || code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                      (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    if (held) {
      kept.append(text, at, length);
    } else if ((*count)++ == 0) {
      *first = code;
    }
    at += length;
  }
  return kept;
}

const RealForm* RealFormOf(StringView path, bool append) {
  for (const RealForm& form : kRealForms) {
    if (HasExtension(path, form.ending) && (append || form.ending != u"csv")) return &form;
  }
  return nullptr;
}

/// The names of the files that make up the one at `path`, whether or not they are there.
StringArray MemberFiles(StringView path) {
  StringArray names = {String(FileName(path))};
  const StringView stem = WithoutExtension(FileName(path));
  if (HasExtension(path, u"dbf")) names.push_back(Concat(stem, u".cpg"));
  if (IsDelimitedText(path)) names.push_back(Concat(stem, u".csvt"));
  if (!HasExtension(path, u"shp")) return names;
  for (const StringView extension : kShapefileCompanions) names.push_back(Concat(stem, u".", extension));
  return names;
}

/// All the files of the new version at once, or none of them, even when the process is killed on the way. The file
/// that the path names goes first where one that stands is kept, and the others follow it as its own.
///
/// A reader opens a shapefile's .shp, then its .shx, .dbf, .cpg and .prj. The .shp goes first, and the .shx, without
/// which the set does not open, is taken away before and comes back last: a reader that mixes the versions must have
/// opened its .shx before all moved and its .dbf after, or its .shp before and its .shx after, where otherwise any
/// overlap would do; one that looks for the .shx meanwhile fails.
HRESULT MoveIntoPlace(ScratchFolder& staging, StringView path, bool keep_existing) {
  StringArray written;
  StringArray removed;
  RETURN_IF_FAILED(ListFolder(staging.Path(), &written));
  for (const String& name : MemberFiles(path)) {
    if (std::find(written.begin(), written.end(), name) == written.end()) removed.push_back(name);
  }
  const SetOrder order = {
      .lead = String(FileName(path)),
      .keystone = HasExtension(path, u"shp") ? Concat(WithoutExtension(FileName(path)), u".shx") : String(),
  };
  return staging.ReplaceInParent(removed, keep_existing ? FileName(path) : StringView(), order);
}

/// Whether a field of a dBASE table is made as wide, and with as many decimals, as its definition says, as one read
/// from such a table does. A field of reals without decimals would read back as one of integers, so it is made as a
/// new one is.
bool KeepsDbaseWidth(const FieldDef& field) {
  if (field.precision <= 0 || field.precision > kWidestDbaseNumber) return false;
  if (field.type == FieldType::Short || field.type == FieldType::Long) return true;
  const bool is_real = field.type == FieldType::Float || field.type == FieldType::Double;
  return is_real && field.scale > 0 && field.scale < field.precision - 1;
}

/// The characters of an integer as a dBASE table writes it, with its sign.
int DbaseIntegerWidth(std::int64_t integer) {
  char digits[24];
  return static_cast<int>(std::to_chars(digits, digits + sizeof digits, integer).ptr - digits);
}

void DefineField(const FieldDef& field, const std::optional<RealPlaces>& places, bool is_dbase, OGRFieldDefn& target) {
  constexpr OGRFieldType kTypes[] = {OFTInteger,  OFTInteger, OFTReal,   OFTReal,  OFTString,
                                     OFTDateTime, OFTInteger, OFTBinary, OFTBinary};
  target.SetType(kTypes[static_cast<std::size_t>(field.type)]);
  target.SetSubType(field.type == FieldType::Short   ? OFSTInt16
                    : field.type == FieldType::Float ? OFSTFloat32
                                                     : OFSTNone);
  if (field.type == FieldType::Text) target.SetWidth(field.length);
  if (is_dbase && KeepsDbaseWidth(field)) {
    target.SetWidth(field.precision);
    target.SetPrecision(field.scale);
  } else if (places) {
    target.SetWidth(std::max(kDbaseRealWidth, places->whole + 1 + places->decimals));
    target.SetPrecision(places->decimals);
  }
}

/// As in "WGS 84 / Pseudo-Mercator (EPSG:3857)".
String NameOfReference(const ISpatialReference& reference) {
  const std::int32_t code = reference.WellKnownId();
  return code > 0 ? Format(u"%s (EPSG:%d)", reference.Name(), code) : reference.Name();
}

/// The .prj beside a CSV file at `path`, whose coordinate system GDAL reads the file's shapes in, as a shapefile's of
/// the same name may be; empty where there is none.
String CoordinateSystemFileBeside(StringView path) {
  const String prj = Concat(WithoutExtension(path), u".prj");
  return PathExists(prj) ? prj : String();
}

/// The coordinate system that GDAL reads a CSV file in from `prj` beside it, null where it reads none: it is asked
/// of a file of one shape in memory, beside a copy of the .prj.
HRESULT ReadCoordinateSystemBeside(StringView prj, ComPtr<ISpatialReference>* reference) {
  std::string system, shape = "WKT,k\n\"POINT (0 0)\",1\n";
  RETURN_IF_FAILED(ReadFile(prj, &system));
  static std::atomic<int> asked;
  const std::string folder = "/vsimem/trellion/prj/" + std::to_string(++asked) + "/";
  const std::string file = folder + ToUtf8(WithoutExtension(FileName(prj))), csv = file + ".csv", beside = file + ".prj";
  VSIFCloseL(VSIFileFromMemBuffer(beside.c_str(), reinterpret_cast<GByte*>(system.data()), system.size(), FALSE));
  VSIFCloseL(VSIFileFromMemBuffer(csv.c_str(), reinterpret_cast<GByte*>(shape.data()), shape.size(), FALSE));
  const char* const options[] = {"HEADERS=YES", nullptr};
  GDALDatasetUniquePtr dataset(GDALDataset::Open(csv.c_str(), GDAL_OF_VECTOR, nullptr, options));
  OGRLayer* const layer = dataset && dataset->GetLayerCount() > 0 ? dataset->GetLayer(0) : nullptr;
  const HRESULT read = FromOgrReference(layer ? layer->GetSpatialRef() : nullptr, reference);
  dataset.reset();
  VSIUnlink(csv.c_str());
  VSIUnlink(beside.c_str());
  CPLErrorReset();
  return read;
}

/// The name with each character that no name of an XML element holds, such as "×" or an emoji, as "_": GDAL writes the
/// names of a GML file's layer and fields as names of elements, and replaces only some such characters itself, so that
/// the file it wrote would not read again.
String NameForGml(StringView name) {
  String kept;
  for (std::size_t i = 0; i < name.size();) {
    const bool pair = name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                      name[i + 1] <= 0xDFFF;
    const StringView character = name.substr(i, pair ? 2 : 1);
    // Asked after a letter, so that a character that may not begin a name, such as a digit, is kept.
    const std::string probe = "a" + ToUtf8(character);
    kept += xmlValidateNCName(reinterpret_cast<const xmlChar*>(probe.c_str()), 0) == 0 ? String(character) : u"_";
    i += character.size();
  }
  return kept;
}

/// The field of that name, in the same letter case where there is one: GDAL finds the first in any case.
int FieldIndex(OGRFeatureDefn& layout, StringView name) {
  const std::string wanted = ToUtf8(name);
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    if (wanted == layout.GetFieldDefn(i)->GetNameRef()) return i;
  }
  return layout.GetFieldIndex(wanted.c_str());
}

class Writer {
 public:
  /// `free_before` is what was free on the disk as the write began, which a write that finds no room tells.
  Writer(ITable& table, StringView path, const VectorWriteOptions& options, std::int64_t free_before)
      : table_(table),
        fields_(table.Fields()),
        path_(path),
        options_(options),
        free_before_(free_before),
        targets_(fields_.Count(), kNoField),
        target_defs_(fields_.Count()),
        real_places_(fields_.Count()) {}

  HRESULT Write(StringView staged, std::int32_t* rows) {
    RETURN_IF_FAILED(options_.append ? OpenCopy(staged) : Create(staged));
    RETURN_IF_FAILED(table_.RowCount(options_.filter, rows));
    // A sequence of no features is an empty file, which GDAL takes for no GeoJSON at all.
    if (*rows == 0 && !options_.append && (HasExtension(path_, u"geojsonl") || HasExtension(path_, u"geojsons"))) {
      return Failure(E_FAIL, Format(u"Cannot write \"%s\": \"%s\" has no rows, and a GeoJSON sequence of none is an "
                                    u"empty file, which GDAL cannot read. Copy it to a .geojson or a .gpkg file.",
                                    path_, table_name_));
    }
    // A CSV file of no columns is an empty file, or one of empty lines, which GDAL takes for no CSV at all.
    if (is_delimited_ && !options_.append && fields_made_ == 0) {
      return Failure(E_FAIL, Format(u"Cannot write \"%s\": \"%s\" has %s, so a CSV file of it would hold no column, "
                                    u"which GDAL cannot read. Copy it to a .geojson or a .gpkg file.",
                                    path_, table_name_, *rows == 0 ? u"no rows, and no fields" : u"no fields or shapes"));
    }
    ProgressScope progress(options_.cancel, Concat(u"Writing ", FileName(path_)), *rows);

    // A new layer holds none, and some drivers cannot count the rows of one that they have only begun.
    records_ = options_.append ? layer_->GetFeatureCount() : 0;
    const GIntBig before = records_;
    const GIntBig expected = records_ + *rows;
    const bool in_transaction = dataset_->StartTransaction() == OGRERR_NONE;
    RETURN_IF_FAILED(ForEachRow(table_, options_.filter, [&](IRow& row) {
      RETURN_IF_FAILED(WriteRow(row));
      return progress.Step();
    }));
    CPLErrorReset();
    {
      // Some formats write their rows only as they commit or close.
      const GdalWarnings::Listening listening(gdal_warnings_);
      if (in_transaction && dataset_->CommitTransaction() != OGRERR_NONE) return Fail();
      dataset_.reset();
    }
    if (GdalHasFailed()) return Fail();
    // What follows reads the closed file back, more than once, which for some formats takes as long as the writing; a
    // cancel is heard between those readings as well as within them.
    if (IsCancelled(options_.cancel)) return Failure(E_ABORT, u"Cancelled.");
    RETURN_IF_FAILED(TypeTextColumns(staged));
    if (is_delimited_ && options_.append) RETURN_IF_FAILED(UnquoteAppended(staged));
    if (empty_texts_marked_) RETURN_IF_FAILED(QuoteEmptyTexts(staged));
    if (json_texts_marked_) RETURN_IF_FAILED(UnmarkJsonTexts(staged));
    if (json_numbers_marked_) RETURN_IF_FAILED(UnquoteJsonNumbers(staged));
    if (formula_texts_marked_) RETURN_IF_FAILED(UnmarkFormulaTexts(staged));
    // An .ods reads no row after the last that holds a value.
    const auto unread = is_ods_ ? std::ssize(empty_at_end_) : 0;
    bool names_fields = true;
    const String torn = WhatIsNotWhole(staged, expected - unread, &names_fields);
    if (IsCancelled(options_.cancel)) return Failure(E_ABORT, u"Cancelled.");
    if (torn.empty()) {
      if (!names_fields && expected == 0) {
        NoteFieldsLeftOut();
      } else {
        NoteShapeFieldUnread(staged);
      }
      NoteEmptyRowsAtEnd();
      NoteChangedTimes(staged);
      NoteMinusZerosReadAsZero(staged);
      if (expected > 0) NoteFieldsWithoutValues();
      if (IsCancelled(options_.cancel)) return Failure(E_ABORT, u"Cancelled.");
      return NoteChangedCoordinates(staged, before);
    }
    if (DiskIsFull(path_)) return DiskFullFailure(path_, free_before_);
    return Failure(E_FAIL, Format(u"Cannot write \"%s\": %s", path_, torn));
  }

  /// Fields of the source that an appended file has no place for.
  const StringArray& LeftOut() const { return left_out_; }
  const FieldRenames& Renamed() const { return renamed_; }

 private:
  HRESULT Fail() const {
    if (gdal_warnings_.FoundNoRoom()) return DiskFullFailure(path_, free_before_);
    return GdalFailure(u"write", path_, free_before_);
  }

  /// Writes the staged `file` as `bytes`. One that finds no room says so of the target, with what was free, as a
  /// write of GDAL's does: by then its draft is gone, and with it the full disk, so the system's reason tells of that.
  HRESULT Rewrite(StringView file, std::string_view bytes) const {
    // The file lies in a scratch folder of the write's own, where its draft takes a short name of its own rather than
    // one that adds to the file's, so that a name that the folder takes whole can be given.
    const String draft = JoinPath(ParentPath(file), kDraft);
    HRESULT written = WriteFile(draft, bytes);
    const int reason = errno;
    if (SUCCEEDED(written)) written = RenamePath(draft, file);
    if (SUCCEEDED(written)) return written;
    return reason == ENOSPC || reason == EDQUOT || DiskIsFull(path_) ? DiskFullFailure(path_, free_before_) : written;
  }

  /// Some drivers take no notice of a failed write, as on a full disk, and close a file that is cut short, and some
  /// write a file that GDAL cannot read again, or leave rows out of it without a word. Some formats name the fields
  /// only with the rows that hold them, as a spreadsheet does in a row above its first, so that a new file without rows
  /// may name none, and an .ods then holds no table that GDAL finds. Says what GDAL found of the written file where it
  /// is not whole, else nothing.
  String WhatIsNotWhole(StringView staged, GIntBig expected, bool* names_fields) const {
    *names_fields = true;
    GDALDriver* const driver = WriterFor(FileExtension(path_));
    if (!driver || !driver->pfnOpen) return {};
    CPLErrorReset();
    const GDALDatasetUniquePtr written(
        GDALDataset::Open(ToUtf8(staged).c_str(), GDAL_OF_VECTOR, nullptr, is_delimited_ ? kHeaders : nullptr));
    const String said(Trim(FromUtf8(CPLGetLastErrorMsg())));
    OGRLayer* const layer = written && written->GetLayerCount() > 0 ? written->GetLayer(0) : nullptr;
    // A sheet of the names of its fields alone holds no rows.
    const bool names_alone = layer && is_spreadsheet_ && IsSheetOfNamesAlone(ToUtf8(staged), *layer);
    *names_fields =
        fields_made_ == 0 || (layer && (names_alone || layer->GetLayerDefn()->GetFieldCount() >= fields_made_));
    const GIntBig read = layer ? (names_alone ? 0 : layer->GetFeatureCount(TRUE)) : 0;
    CPLErrorReset();
    if (!written) {
      return said.empty() ? String(u"GDAL wrote a file that it cannot read again.")
                          : Format(u"GDAL wrote a file that it cannot read again: %s", EndSentence(said));
    }
    if (read == expected || (!layer && expected == 0)) return {};
    const auto rows = [](GIntBig count) { return count == 1 ? String(u"1 row") : Format(u"%s rows", std::int64_t{count}); };
    return Format(u"GDAL wrote %s to it, but reads %s of them again.", rows(expected), ToString(std::int64_t{read}));
  }

  static String EndSentence(String text) {
    if (!text.ends_with(u'.')) text += u'.';
    return text;
  }

  /// Rows that hold no value after the last that holds one, which an .ods cannot tell from the end of its rows.
  void NoteEmptyRowsAtEnd() {
    if (!is_ods_) return;
    for (const std::int64_t row : empty_at_end_) {
      notes_.Note(row,
                  u"it holds no value, which an .ods cannot tell from no row after the last that holds one, so "
                  u"it reads as no row.");
    }
  }

  /// A spreadsheet and GeoJSON tell the type of a field only by its values, so that one of a new file without any
  /// reads as text.
  void NoteFieldsWithoutValues() {
    if (!(is_spreadsheet_ || is_json_) || options_.append) return;
    for (std::int32_t i = 0; i < fields_.Count(); ++i) {
      if (targets_[i] == kNoField || holds_values_[i] || fields_[i].type == FieldType::Text) continue;
      notes_.NoteOfFile(
          Format(u"the field \"%s\" holds no values, and %s tells the type of a field only by its "
                 u"values, so it reads back as text.",
                 fields_[i].name, is_json_ ? u"GeoJSON" : u"a spreadsheet"));
    }
  }

  /// Some formats tell a field of shapes only by the shapes that it holds, as a CSV file does its column of them, so
  /// that a new file without any, as of no rows or of rows without shapes, reads back without the field.
  void NoteShapeFieldUnread(StringView staged) const {
    const std::int32_t given = fields_.Find(FieldType::Geometry);
    if (given == kNoField || holds_shapes_ || options_.append || !options_.changed) return;
    if (std::ranges::find(left_out_, fields_[given].name) != left_out_.end()) return;
    FieldDefs read;
    const HRESULT opened = ReadLayerFields(staged, {}, &read);
    CPLErrorReset();
    if (FAILED(opened) || read.Find(FieldType::Geometry) != kNoField) return;
    options_.changed->push_back(Format(u"\"%s\" tells a field of shapes only by the shapes that it holds, so \"%s\", "
                                       u"which holds none, reads back as no field.",
                                       path_, fields_[given].name));
  }

  /// A delimited text keeps its shapes as well-known text, without the coordinate system that they are in.
  void NoteReferenceLeftOut() const {
    if (!options_.changed) return;
    options_.changed->push_back(Format(u"\"%s\" keeps no coordinate system, so the shapes of \"%s\" are written "
                                       u"without theirs, %s, and read back without one.",
                                       FileName(path_), table_name_, NameOfReference(*reference_)));
  }

  /// GDAL reads a new CSV file's shapes in the coordinate system of a .prj beside it, such as a shapefile's of the same
  /// name, which is kept as it is: the file is written where that is the system of the shapes, which `*read_in_own`
  /// then says, and else refused, since the shapes would read back as lying elsewhere.
  HRESULT CheckCoordinateSystemBeside(bool* read_in_own) const {
    *read_in_own = false;
    const String prj = CoordinateSystemFileBeside(path_);
    ComPtr<ISpatialReference> beside;
    if (!prj.empty()) RETURN_IF_FAILED(ReadCoordinateSystemBeside(prj, &beside));
    if (!beside) return S_OK;
    if (reference_ && beside->Equals(*reference_)) {
      *read_in_own = true;
      return S_OK;
    }
    if (!reference_) {
      return Failure(E_INVALIDARG, Format(u"Cannot write \"%s\": \"%s\" beside it gives the coordinate system %s, "
                                          u"in which a CSV file is read, and the shapes of \"%s\" have none, so they "
                                          u"would read back in it. Name another file.",
                                          path_, prj, NameOfReference(*beside), table_name_));
    }
    const std::int32_t code = beside->WellKnownId();
    return Failure(E_INVALIDARG,
                   Format(u"Cannot write \"%s\": \"%s\" beside it gives the coordinate system %s, in which a CSV file "
                          u"is read, and the shapes of \"%s\" are in %s, so they would read back elsewhere. Project "
                          u"them to it with --output-coordinate-system%s, or name another file.",
                          path_, prj, NameOfReference(*beside), table_name_, NameOfReference(*reference_),
                          code > 0 ? Format(u" %d", code) : Format(u", giving the text of \"%s\"", prj)));
  }

  /// The shapes of a file that holds longitudes and latitudes alone are projected to them, which moves every one of
  /// their coordinates, so the copy is told that their system changes, and not that each coordinate reads back as another.
  void NoteReferenceChanged(const ISpatialReference& from) const {
    if (!options_.changed || from.Equals(*reference_)) return;
    options_.changed->push_back(Format(u"\"%s\" holds shapes in %s alone, so the shapes of \"%s\" are projected to "
                                       u"it from %s as they are written, and read back in it.",
                                       FileName(path_), NameOfReference(*reference_), table_name_,
                                       NameOfReference(from)));
  }

  /// GeoJSON and KML files are read as longitudes and latitudes on WGS 84 where they give no system, so shapes without
  /// one are written as they are and read back in it.
  void NoteReadAsDegrees() const {
    if (!options_.changed) return;
    options_.changed->push_back(
        Format(u"The shapes of \"%s\" have no coordinate system, so they are written to \"%s\" "
               u"as they are, and read back as longitudes and latitudes in WGS 84 (EPSG:4326), "
               u"in which such a file is read where it gives none.",
               table_name_, path_));
  }

  void NoteFieldsLeftOut() const {
    if (!options_.changed) return;
    options_.changed->push_back(
        Format(u"\"%s\" names fields only with the rows that hold them, so the fields of "
               u"\"%s\", which has no rows, were left out.",
               path_, table_name_));
  }

  HRESULT Create(StringView staged) {
    RETURN_IF_FAILED(CheckWritableFormat(path_));
    GDALDriver* const driver = WriterFor(FileExtension(path_));
    OGRwkbGeometryType type = wkbNone;
    OGRSpatialReference reference;
    RETURN_IF_FAILED(ChooseShapeType(&type));
    if (type != wkbNone) reference_ = options_.reference ? options_.reference : table_.SpatialReference();
    if (type != wkbNone && !reference_ && (is_json_ || holds_degrees_alone_)) NoteReadAsDegrees();
    // KML and a GeoJSON sequence hold longitudes and latitudes on WGS 84 alone. GDAL's driver would project each shape
    // itself, where a shape that does not project is neither refused nor cancelled, so the shapes are handed to it
    // projected.
    if (holds_degrees_alone_ && reference_) {
      const ComPtr<ISpatialReference> given = reference_;
      RETURN_IF_FAILED(SpatialReferenceFromId(kWgs84, &reference_));
      NoteReferenceChanged(*given);
    }
    if (reference_) RETURN_IF_FAILED(ToOgrReference(*reference_, &reference));
    // A CSV file's shapes are handed to GDAL as their well-known text, in a column before the fields that its types
    // file gives as such.
    const bool shapes_as_text = is_delimited_ && type != wkbNone;
    bool read_in_own_system = false;
    if (shapes_as_text) RETURN_IF_FAILED(CheckCoordinateSystemBeside(&read_in_own_system));

    dataset_.reset(driver->Create(ToUtf8(staged).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset_) return Fail();
    const StringView stem = WithoutExtension(FileName(path_));
    layer_ = dataset_->CreateLayer(ToUtf8(is_gml_ ? NameForGml(stem) : String(stem)).c_str(),
                                   reference_ && !shapes_as_text ? &reference : nullptr,
                                   shapes_as_text ? wkbNone : type, LayerOptions().List());
    if (!layer_) return Fail();
    NoteDimensionsLeftOut();
    if (shapes_as_text && reference_ && !read_in_own_system) NoteReferenceLeftOut();
    if (shapes_as_text) {
      OGRFieldDefn field("WKT", OFTString);
      if (layer_->CreateField(&field) != OGRERR_NONE) return Fail();
      shape_text_ = 0;
      text_columns_.emplace_back(shape_text_, "WKT");
    }
    // A format of tables alone, such as a spreadsheet, makes a layer without shapes whatever it is asked.
    if (type != wkbNone && layer_->GetGeomType() == wkbNone && !shapes_as_text)
      left_out_.push_back(fields_[fields_.Find(FieldType::Geometry)].name);
    if (is_dbase_) RETURN_IF_FAILED(ChooseRealPlaces());
    return CreateFields();
  }

  /// Fields of reals as wide, and with as many decimals, as their values take to be written in full, where a field can
  /// hold that; at least GDAL's own. A value too wide for any field is left out of the choice, and told of as it is
  /// written.
  HRESULT ChooseRealPlaces() {
    std::vector<std::int32_t> reals;
    QueryFilter values{options_.filter.where, options_.filter.object_ids};
    for (std::int32_t i = 0; i < fields_.Count(); ++i) {
      if (!fields_[i].editable || (fields_[i].type != FieldType::Double && fields_[i].type != FieldType::Float) ||
          KeepsDbaseWidth(fields_[i]))
        continue;
      reals.push_back(i);
      values.sub_fields.push_back(fields_[i].name);
    }
    if (reals.empty()) return S_OK;
    std::vector<RealPlaces> taken(reals.size(), {1, kDbaseRealDecimals});
    RETURN_IF_FAILED(ForEachRow(table_, values, [&](IRow& row) {
      for (std::size_t k = 0; k < reals.size(); ++k) {
        const std::optional<double> real = row.Value(reals[k]).ToDouble();
        if (!real || !std::isfinite(*real)) continue;
        const RealPlaces places = PlacesOf(*real, fields_[reals[k]].type == FieldType::Float);
        // A field keeps the decimals of GDAL's own for the others, and one that is wider than that is too wide.
        if (places.whole > kWidestDbaseNumber - 1 - kDbaseRealDecimals) continue;
        taken[k].whole = std::max(taken[k].whole, places.whole);
        taken[k].decimals = std::max(taken[k].decimals, places.decimals);
      }
      return S_OK;
    }));
    for (std::size_t k = 0; k < reals.size(); ++k) {
      RealPlaces& places = taken[k];
      places.decimals = std::min(places.decimals, kWidestDbaseNumber - 1 - places.whole);
      real_places_[reals[k]] = places;
    }
    return S_OK;
  }

  CPLStringList LayerOptions() {
    CPLStringList options;
    if (IsFolderTable(path_)) options.SetNameValue("ENCODING", "UTF-8");
    // A GeoJSON file's coordinates in as many figures as its reals, where GDAL writes them to 15 decimals (7 in a
    // sequence), so that 1e-300 would be 0; none of the decimals has it take the figures.
    if (is_json_) {
      options.SetNameValue("SIGNIFICANT_FIGURES", "17");
      options.SetNameValue("COORDINATE_PRECISION", "-1");
    }
    if (HasExtension(path_, u"csv")) {
      // The types go beside the file, so that it reads back as it was written. GDAL quotes the integers as well as the
      // texts that look like numbers where it is asked to quote the ambiguous, so only the texts that need it are.
      options.SetNameValue("CREATE_CSVT", "YES");
      options.SetNameValue("STRING_QUOTING", "IF_NEEDED");
    }
    // GDAL sorts the rows of a FlatGeobuf file by place for its index of them, which would give them other object IDs
    // as the file is read; they are written in their order instead, and a reader goes through them all to find one by
    // place.
    if (HasExtension(path_, u"fgb")) options.SetNameValue("SPATIAL_INDEX", "NO");
    keeps_ids_ = HasExtension(path_, u"gpkg");
    if (keeps_ids_) {
      options.SetNameValue("FID", ToUtf8(table_.ObjectIdFieldName()).c_str());
      options.SetNameValue("SPATIAL_INDEX", "NO");
      NameShapesColumn(options);
    }
    return options;
  }

  /// GDAL names the column of shapes of a GeoPackage geom, which a field of the table's own may be named, as one of a
  /// shapefile may: the field keeps its name, and the column takes another, which is told as the key's is.
  void NameShapesColumn(CPLStringList& options) const {
    const std::int32_t taken = fields_.Find(u"geom");
    if (taken == kNoField || fields_[taken].type == FieldType::Geometry) return;
    if (fields_.Find(FieldType::Geometry) == kNoField) return;
    const String column = UnusedFieldName(fields_, u"geom");
    options.SetNameValue("GEOMETRY_NAME", ToUtf8(column).c_str());
    if (!options_.changed) return;
    options_.changed->push_back(
        Format(u"Some fields are renamed to suit \"%s\": its shapes as %s, as the field %s of "
               u"\"%s\" keeps its name.",
               FileName(path_), column, fields_[taken].name, table_name_));
  }

  /// Lines and polygons are written as collections only when one of them needs it, as a shapefile holds either kind
  /// in one file and GeoJSON tells each shape's own. A GeoPackage's layer declares one kind for all its shapes, and one
  /// of lines or polygons of a single part each would refuse those of several that are appended later, so it declares
  /// collections of them, as the geodatabase keeps them, whatever parts its first rows have.
  HRESULT ChooseShapeType(OGRwkbGeometryType* type) {
    const std::int32_t index = fields_.Find(FieldType::Geometry);
    if (index == kNoField || HasExtension(path_, u"dbf")) return S_OK;
    const GeometryDef& def = fields_[index].geometry;
    if (def.type >= GeometryType::Polyline && is_geopackage_) {
      layout_.always_multi = true;
    } else if (def.type >= GeometryType::Polyline) {
      const QueryFilter shapes{options_.filter.where, options_.filter.object_ids, {fields_[index].name}};
      RETURN_IF_FAILED(ForEachRow(table_, shapes, [&](IRow& row) {
        const ComPtr<IGeometry> geometry = row.Geometry();
        layout_.always_multi |= geometry && MemberCount(geometry->Coordinates()) > 1;
        return S_OK;
      }));
    }
    constexpr OGRwkbGeometryType kTypes[] = {wkbUnknown, wkbPoint, wkbMultiPoint, wkbLineString, wkbPolygon};
    const OGRwkbGeometryType member = kTypes[static_cast<std::size_t>(def.type)];
    layout_.has_z = def.has_z;
    // GeoJSON, KML and GML write no measures, whatever the layer is said to hold.
    layout_.has_m = def.has_m && !is_json_ && !is_kml_ && !is_gml_;
    *type = OGR_GT_SetModifier(layout_.always_multi ? OGR_GT_GetCollection(member) : member, layout_.has_z,
                               layout_.has_m);
    return S_OK;
  }

  HRESULT CreateFields() {
    for (std::int32_t i = 0; i < fields_.Count(); ++i) {
      if (!fields_[i].editable || fields_[i].type == FieldType::Geometry) continue;
      // GDAL writes a blob to GML, but leaves it out of the schema beside it, and so reads the file back without it.
      if (is_gml_ && fields_[i].type == FieldType::Blob) {
        return Failure(E_INVALIDARG,
                       Format(u"The field \"%s\" has no type that can be stored here.", NameInSource(table_, i)));
      }
      const String name = is_gml_ ? NameForGml(fields_[i].name) : fields_[i].name;
      OGRFieldDefn field(ToUtf8(name).c_str(), OFTString);
      DefineField(fields_[i], real_places_[i], is_dbase_, field);
      // A CSV file's reals are handed to GDAL as their text, and its types file then gives them as reals.
      const bool as_text = is_delimited_ && field.GetType() == OFTReal;
      if (as_text) {
        field.SetSubType(OFSTNone);
        field.SetType(OFTString);
      }
      // KML has no type of dates, and GDAL writes a date to it as a text of its own, such as 2020/01/02, which it reads
      // back as text; a date is written as its text in ISO 8601 instead.
      if ((is_json_ || is_delimited_ || is_spreadsheet_ || is_kml_) && fields_[i].type == FieldType::Blob) {
        blobs_as_text_.push_back(Concat(u"\"", fields_[i].name, u"\""));
      }
      if (is_kml_ && field.GetType() == OFTDateTime) {
        field.SetType(OFTString);
        dates_as_text_.push_back(fields_[i].name);
      }
      if (layer_->CreateField(&field) != OGRERR_NONE) return Fail();
      targets_[i] = layer_->GetLayerDefn()->GetFieldCount() - 1;
      if (as_text)
        text_columns_.emplace_back(targets_[i], fields_[i].type == FieldType::Float ? "Real(Float32)" : "Real");
      NoteName(i);
    }
    fields_made_ = layer_->GetLayerDefn()->GetFieldCount();
    if (!blobs_as_text_.empty() && options_.changed) {
      options_.changed->push_back(Format(u"\"%s\" keeps no field of blobs, so %s %s written as hexadecimal text.", path_,
                                         Join(blobs_as_text_, u", "), blobs_as_text_.size() == 1 ? u"is" : u"are"));
    }
    if (!dates_as_text_.empty() && options_.changed) {
      options_.changed->push_back(Format(u"\"%s\" keeps no field of dates, so %s %s written as text.", path_,
                                         Join(dates_as_text_, u", "), dates_as_text_.size() == 1 ? u"is" : u"are"));
    }
    return S_OK;
  }

  /// A format of short names shortens a long one on its own.
  void NoteName(std::int32_t field) {
    const String written = FromUtf8(layer_->GetLayerDefn()->GetFieldDefn(targets_[field])->GetNameRef());
    if (const String named = NameInSource(table_, field); written != named) renamed_.emplace_back(named, written);
  }

  HRESULT OpenCopy(StringView staged) {
    std::string bytes;
    RETURN_IF_FAILED(ReadFile(path_, &bytes));
    // The new version is one that GDAL can open, as it would write it.
    if (IsDelimitedText(path_)) NameSecondField(path_, bytes);
    appended_from_ = bytes.size();
    RETURN_IF_FAILED(Rewrite(staged, bytes));
    // The new version keeps the types that the old one gives its fields.
    if (IsDelimitedText(path_) && PathExists(TypesFile(path_))) {
      std::string types;
      RETURN_IF_FAILED(ReadFile(TypesFile(path_), &types));
      RETURN_IF_FAILED(Rewrite(TypesFile(staged), types));
    }
    // GDAL reads the whole of a JSON file as it opens it.
    std::string opened = IsJsonFile(path_) ? CancellableReadPath(staged) : ToUtf8(staged);
    // GDAL takes a sequence of one feature for a GeoJSON file, and would write it again as a collection, unless it is
    // told the format.
    if (HasExtension(path_, u"geojsonl") || HasExtension(path_, u"geojsons"))
      opened = ToUtf8(ToUpper(FromUtf8(WriterFor(FileExtension(path_))->GetDescription()))) + ":" + opened;
    dataset_.reset(GDALDataset::Open(opened.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE | GDAL_OF_VERBOSE_ERROR, nullptr,
                                     is_delimited_ ? kHeaders : nullptr));
    if (ReadIsCancelled()) return CancelledRead();
    if (dataset_ && dataset_->GetLayerCount() != 1) {
      return Failure(E_FAIL,
                     Format(u"Rows can be appended only to a file with one layer, which \"%s\" is not.", path_));
    }
    if (!dataset_) return Fail();

    layer_ = dataset_->GetLayer(0);
    if (is_spreadsheet_ && IsSheetOfNamesAlone(ToUtf8(staged), *layer_)) RETURN_IF_FAILED(NameFieldsByFirstRow());
    // A value that does not fit a field of the file is refused, as it would be by a table, and not stored as 0.
    RETURN_IF_FAILED(ReadLayerFields(path_, {}, &target_fields_));
    if (is_ods_) RETURN_IF_FAILED(RetypeSheetColumns());
    if (is_ods_) RETURN_IF_FAILED(KeepFormulaTexts(staged));
    MatchFields();
    if (is_json_ || is_spreadsheet_) RETURN_IF_FAILED(TypeFieldsWithoutValues());
    // A file of one kind of shape keeps to it, or it could not be read again.
    const std::int32_t shape = target_fields_.Find(FieldType::Geometry);
    if (shape != kNoField && target_fields_[shape].geometry.type != GeometryType::None) {
      target_shape_ = target_fields_[shape];
      if (const std::int32_t given = fields_.Find(FieldType::Geometry); given != kNoField) {
        RETURN_IF_FAILED(
            CheckAppendedShapes(table_name_, fields_[given].geometry.type, path_, target_shape_->geometry.type));
      }
    }
    const OGRwkbGeometryType type = layer_->GetGeomType();
    layout_ = {OGR_GT_IsSubClassOf(type, wkbGeometryCollection) != 0, OGR_GT_HasZ(type) != 0, OGR_GT_HasM(type) != 0};
    RETURN_IF_FAILED(CheckPartsFitLayer());
    NoteDimensionsLeftOut();
    RETURN_IF_FAILED(FromOgrReference(LayerReference(*layer_), &reference_));
    // Shapes are projected to the system that the file is read in, which may be that of a file beside it that GDAL
    // reads, as a CSV file's .prj, and are written as they are where the file or the shapes tell none. A GeoJSON file
    // is read in WGS 84 where it tells no other, so shapes without a system are taken as in it, as by a new file, and
    // that is told.
    if (target_shape_ && options_.changed) {
      if (const std::int32_t given = fields_.Find(FieldType::Geometry); given != kNoField) {
        const ISpatialReference* const from = fields_[given].geometry.spatial_reference.Get();
        const ISpatialReference* const held = target_shape_->geometry.spatial_reference.Get();
        String left_out = AppendedWithoutReference(table_name_, from, path_, held);
        if (!left_out.empty()) options_.changed->push_back(std::move(left_out));
      }
    }
    return S_OK;
  }

  /// GDAL reads a column of an .ods whose cell in the second row is empty as text, which the file is read as numbers or
  /// dates where its other cells hold them, and would append the values as texts: the column is given its type.
  HRESULT RetypeSheetColumns() {
    OGRFeatureDefn& layout = *layer_->GetLayerDefn();
    const std::int32_t first = target_fields_.Count() - layout.GetFieldCount();
    for (int i = 0; i < layout.GetFieldCount(); ++i) {
      const FieldType read = target_fields_[first + i].type;
      if (layout.GetFieldDefn(i)->GetType() != OFTString || read == FieldType::Text) continue;
      OGRFieldDefn typed("", read == FieldType::Date ? OFTDateTime : read == FieldType::Long ? OFTInteger : OFTReal);
      RETURN_IF_FAILED(RetypeField(i, typed));
    }
    return S_OK;
  }

  /// Gives the layer's field the type of `typed`, with its values. GDAL converts the values of a field only to texts,
  /// so a typed field takes them and the field's place.
  HRESULT RetypeField(int i, OGRFieldDefn& typed) {
    OGRFeatureDefn& layout = *layer_->GetLayerDefn();
    const std::string name = layout.GetFieldDefn(i)->GetNameRef();
    typed.SetName("");
    if (layer_->CreateField(&typed) != OGRERR_NONE) return Fail();
    const int last = layout.GetFieldCount() - 1;
    layer_->ResetReading();
    for (OGRFeatureUniquePtr feature(layer_->GetNextFeature()); feature; feature.reset(layer_->GetNextFeature())) {
      if (!feature->IsFieldSetAndNotNull(i)) continue;
      feature->SetField(last, feature->GetFieldAsString(i));
      if (layer_->SetFeature(feature.get()) != OGRERR_NONE) return Fail();
    }
    if (layer_->DeleteField(i) != OGRERR_NONE) return Fail();
    std::vector<int> order;
    for (int k = 0; k < layout.GetFieldCount(); ++k) order.push_back(k < i ? k : k == i ? last - 1 : k - 1);
    OGRFieldDefn named(name.c_str(), typed.GetType());
    if (layer_->ReorderFields(order.data()) != OGRERR_NONE || layer_->AlterFieldDefn(i, &named, ALTER_NAME_FLAG))
      return Fail();
    return S_OK;
  }

  /// GDAL reads a text of an .ods that begins as a formula does as the formula's value, and would write that value in
  /// its place as it writes the rows appended: each is given back its text, after the mark.
  HRESULT KeepFormulaTexts(StringView staged) {
    OdsSheet sheet;
    RETURN_IF_FAILED(ReadOdsSheet(staged, FromUtf8(layer_->GetName()), layer_->GetLayerDefn()->GetFieldCount(), false,
                                  &sheet));
    for (const OdsCellText& text : sheet.texts) {
      const int field = static_cast<int>(text.column);
      if (!text.formula || layer_->GetLayerDefn()->GetFieldDefn(field)->GetType() != OFTString) continue;
      const OGRFeatureUniquePtr feature(layer_->GetFeature(text.row));
      if (!feature) continue;
      feature->SetField(field, (std::string(kFormulaTextMark) + text.written).c_str());
      if (layer_->SetFeature(feature.get()) != OGRERR_NONE) return Fail();
      formula_texts_marked_ = true;
    }
    return S_OK;
  }

  /// GDAL reads a sheet of its first row alone as that row, of fields named Field1 and on, where the row names them.
  HRESULT NameFieldsByFirstRow() {
    layer_->ResetReading();
    const OGRFeatureUniquePtr names(layer_->GetNextFeature());
    if (!names || layer_->DeleteFeature(names->GetFID()) != OGRERR_NONE) return Fail();
    for (int i = 0; i < names->GetFieldCount(); ++i) {
      OGRFieldDefn named(names->GetFieldAsString(i), OFTString);
      if (layer_->AlterFieldDefn(i, &named, ALTER_NAME_FLAG) != OGRERR_NONE) return Fail();
    }
    return S_OK;
  }

  /// As an append to a table matches them. A layer that can hold shapes has a place for them, though the file may hold
  /// none yet to tell their kind by.
  void MatchFields() {
    FieldDefs places = target_fields_;
    if (layer_->GetGeomType() != wkbNone && places.Find(FieldType::Geometry) == kNoField)
      places.Add(ShapeField({}, UnusedFieldName(places, u"Shape")));
    // A new file would keep the names of the fields.
    MatchedFields matched = MatchFieldsByName(fields_, places, fields_);
    left_out_ = std::move(matched.left_out);
    for (const auto& [from, to] : matched.pairs) {
      if (places[to].type == FieldType::Geometry) continue;
      targets_[from] = FieldIndex(*layer_->GetLayerDefn(), NameInFile(places, to));
      target_defs_[from] = places[to];
      if (targets_[from] == kNoField) left_out_.push_back(fields_[from].name);
    }
  }

  /// A GeoPackage's layer of lines or polygons that another program made may declare shapes of a single part each,
  /// LINESTRING or POLYGON, which a shape of several does not fit: GDAL would write it all the same, with no more than
  /// a warning, and the layer's readers take it for one of the kind declared. A FlatGeobuf file declares such a kind
  /// where all its shapes had one part, and GDAL fails on one of several with a word of its own scratch file. Such an
  /// append is refused before anything is written; shapes of one part each are written as that kind, which loses
  /// nothing.
  HRESULT CheckPartsFitLayer() {
    const std::int32_t given = fields_.Find(FieldType::Geometry);
    const OGRwkbGeometryType declared = wkbFlatten(layer_->GetGeomType());
    if (!(is_geopackage_ || HasExtension(path_, u"fgb")) || given == kNoField ||
        (declared != wkbLineString && declared != wkbPolygon))
      return S_OK;
    const bool lines = declared == wkbLineString;
    const QueryFilter shapes{options_.filter.where, options_.filter.object_ids, {fields_[given].name}};
    return ForEachRow(table_, shapes, [&](IRow& row) {
      if (IsCancelled(options_.cancel)) return Failure(E_ABORT, u"Cancelled.");
      const ComPtr<IGeometry> geometry = row.Geometry();
      const std::size_t parts = geometry ? MemberCount(geometry->Coordinates()) : 0;
      if (parts <= 1) return S_OK;
      return Failure(
          DISP_E_TYPEMISMATCH,
          Format(u"Cannot append the %ss of \"%s\" to \"%s\", whose layer holds %s of one part each "
                 u"(%s): its row %d is a %s of %d parts, which only a layer of %s holds. Append them to such a "
                 u"layer, or copy them to a new file. Nothing was changed.",
                 GeometryTypeName(fields_[given].geometry.type), table_name_, path_, lines ? u"lines" : u"polygons",
                 lines ? u"LINESTRING" : u"POLYGON", row.Id(), lines ? u"line" : u"polygon",
                 static_cast<std::int64_t>(parts), lines ? u"MULTILINESTRING" : u"MULTIPOLYGON"));
    });
  }

  /// GDAL reads a field of a JSON file or a spreadsheet that holds no values as one of texts, and would write a number
  /// appended to it as a text, and a date too in a spreadsheet, where the file never held one there: such a field takes
  /// them as a new file would, a sheet's column retyped and a JSON file's numbers unquoted. JSON writes a date as text
  /// in either field.
  HRESULT TypeFieldsWithoutValues() {
    std::vector<std::int32_t> untyped;
    for (std::int32_t i = 0; i < fields_.Count(); ++i) {
      const FieldType given = fields_[i].type;
      const bool is_number = given == FieldType::Short || given == FieldType::Long || given == FieldType::Float ||
                             given == FieldType::Double;
      const bool takes_type = is_number || (given == FieldType::Date && is_spreadsheet_);
      if (takes_type && target_defs_[i] && target_defs_[i]->type == FieldType::Text) untyped.push_back(i);
    }
    if (untyped.empty()) return S_OK;
    layer_->ResetReading();
    CPLErrorReset();
    for (OGRFeatureUniquePtr feature(layer_->GetNextFeature()); feature && !untyped.empty();
         feature.reset(layer_->GetNextFeature())) {
      if (IsCancelled(options_.cancel)) return Failure(E_ABORT, u"Cancelled.");
      std::erase_if(untyped, [&](std::int32_t i) { return feature->IsFieldSetAndNotNull(targets_[i]); });
    }
    // A row that could not be read might have held a value of the field.
    if (CPLGetLastErrorType() == CE_Failure) return GdalFailure(u"read", path_);
    layer_->ResetReading();
    CPLErrorReset();
    for (const std::int32_t i : untyped) {
      target_defs_[i]->type = fields_[i].type;
      target_defs_[i]->length = 0;
      if (is_json_) {
        numbers_unquoted_.push_back(targets_[i]);
        continue;
      }
      OGRFieldDefn typed("", OFTString);
      DefineField(fields_[i], {}, false, typed);
      RETURN_IF_FAILED(RetypeField(targets_[i], typed));
    }
    return S_OK;
  }

  void NoteDimensionsLeftOut() {
    const std::int32_t given = fields_.Find(FieldType::Geometry);
    if (given == kNoField || layer_->GetGeomType() == wkbNone || !options_.changed) return;
    String left_out = DimensionsLeftOut(table_name_, fields_[given].geometry, path_, layout_.has_z, layout_.has_m);
    if (!left_out.empty()) options_.changed->push_back(std::move(left_out));
  }

  HRESULT WriteRow(IRow& row) {
    // A dBASE table's row is told of by its record, counted from 1, as a user counts them and as its reading names it.
    const std::int64_t number = is_dbase_ ? ++records_ : row.Id();
    OGRFeature feature(layer_->GetLayerDefn());
    if (keeps_ids_) feature.SetFID(row.Id());
    for (std::int32_t i = 0; i < fields_.Count(); ++i) {
      if (targets_[i] == kNoField) continue;
      Variant value = row.Value(i);
      if (target_defs_[i]) {
        const FieldDef& held = *target_defs_[i];
        std::optional<Variant> given;
        if ((held.type == FieldType::Float || held.type == FieldType::Double) && !Fits(held, value)) given = value;
        RETURN_IF_FAILED(FitForAppend(held, row, value));
        if (given) NoteHeldOtherwise(held.type, fields_[i].name, *given, value, number);
      }
      RETURN_IF_FAILED(PutValue(value, fields_[i], feature, targets_[i], number));
      if (is_xlsx_) KeepMillisecondsInSheet(feature, targets_[i]);
      if (feature.IsFieldSetAndNotNull(targets_[i])) holds_values_[i] = true;
    }
    if (is_ods_) {
      // An empty text is none in a sheet.
      bool holds_value = false;
      for (int k = 0; k < feature.GetFieldCount(); ++k)
        holds_value |= feature.IsFieldSetAndNotNull(k) && *feature.GetFieldAsString(k) != '\0';
      // GDAL reads the first row of a sheet, which tells the types of its fields, whatever it holds.
      if (holds_value)
        empty_at_end_.clear();
      else if (layer_->GetFeatureCount() > 0)
        empty_at_end_.push_back(number);
    }
    ComPtr<IGeometry> geometry;
    RETURN_IF_FAILED(ShapeToWrite(row, &geometry));
    if (!geometry && !holds_rows_without_shapes_) {
      return Failure(E_FAIL, Format(u"Cannot write row %d of \"%s\" to \"%s\": it has no shape, and a .%s file "
                                    u"leaves out a row without one. Give it a shape, or copy to a format that keeps "
                                    u"such rows, such as a .gpkg file.",
                                    row.Id(), table_name_, path_, ToLower(FileExtension(path_))));
    }
    if (geometry && (layer_->GetGeomType() != wkbNone || shape_text_ != kNoField)) {
      holds_shapes_ = true;
      // GDAL writes such a shape as none in some formats.
      if (!HasFiniteCoordinates(geometry->Coordinates())) {
        return Failure(E_FAIL, Format(u"Cannot write row %d of \"%s\" to \"%s\": its shape has a coordinate that is "
                                      u"not a finite number, which the file cannot hold. Correct the coordinate.",
                                      row.Id(), table_name_, path_));
      }
      std::string bytes;
      OGRGeometry* shape = nullptr;
      AppendWkb(geometry->Coordinates(), layout_, bytes);
      if (OGRGeometryFactory::createFromWkb(bytes.data(), nullptr, &shape, bytes.size()) != OGRERR_NONE) return Fail();
      if (shape_text_ == kNoField) {
        feature.SetGeometryDirectly(shape);
      } else {
        const OGRGeometryUniquePtr written(shape);
        feature.SetField(shape_text_, WktOf(*written).c_str());
      }
    }
    ++rows_written_;
    const GdalWarnings::Listening listening(gdal_warnings_);
    return layer_->CreateFeature(&feature) == OGRERR_NONE ? S_OK : Fail();
  }

  /// Reads the staged file back and hands each of `written`, kept in the order of their features, the feature of it
  /// that GDAL reads.
  template <typename Written, typename Visit>
  static void ReadBack(StringView staged, const std::vector<Written>& written, Visit visit) {
    if (written.empty()) return;
    const GDALDatasetUniquePtr dataset(GDALDataset::Open(ToUtf8(staged).c_str(), GDAL_OF_VECTOR));
    OGRLayer* const layer = dataset && dataset->GetLayerCount() > 0 ? dataset->GetLayer(0) : nullptr;
    if (!layer) return;
    std::int64_t at = 0;
    auto next = written.begin();
    for (OGRFeatureUniquePtr feature(layer->GetNextFeature()); feature && next != written.end();
         feature.reset(layer->GetNextFeature()), ++at) {
      for (; next != written.end() && next->feature == at; ++next) visit(*next, *feature);
    }
    CPLErrorReset();
  }

  /// Notes each time with a part of a second written to a spreadsheet that GDAL reads back as another, as it may read
  /// a time within a millisecond of a whole second as that second, such as 23:59:59.999 as the next day.
  void NoteChangedTimes(StringView staged) {
    ReadBack(staged, split_seconds_, [&](const SplitSecond& split, OGRFeature& feature) {
      SystemTime time;
      float seconds = 0;
      if (!feature.GetFieldAsDateTime(split.field, &time.year, &time.month, &time.day, &time.hour, &time.minute,
                                      &seconds, nullptr))
        return;
      const int milliseconds = static_cast<int>(std::lround(seconds * 1000));
      time.second = milliseconds / 1000;
      time.millisecond = milliseconds % 1000;
      const std::optional<Date> read = CalendarDate(time);
      const String read_text = read ? ToIsoText(*read) : String(u"none");
      if (read_text == split.written) return;
      notes_.Note(split.row, Format(u"the value of \"%s\", %s, reads back as %s, as GDAL reads the time in a "
                                    u"spreadsheet.",
                                    split.name, split.written, read_text));
    });
  }

  /// Notes each -0 written to an .xlsx that GDAL reads back as 0: it writes it as -0, which it reads as the integer 0
  /// until a value of the field has shown it to be one of reals, where an .ods keeps it.
  void NoteMinusZerosReadAsZero(StringView staged) {
    ReadBack(staged, minus_zeros_, [&](const MinusZero& zero, OGRFeature& feature) {
      if (feature.IsFieldSetAndNotNull(zero.field) && std::signbit(feature.GetFieldAsDouble(zero.field))) return;
      notes_.Note(zero.row, Format(u"the value of \"%s\" is -0, which an .xlsx file reads back as 0.", zero.name));
    });
  }

  /// GDAL reads a time of an .xlsx within a millisecond of a whole second as that second, so that 59.999 seconds would
  /// be the next minute: such a time is written a tenth of a millisecond further from it, more than an .xlsx may miss
  /// a time of the year 9999 by, and it still reads back as the millisecond that it is.
  static void KeepMillisecondsInSheet(OGRFeature& feature, int target) {
    if (feature.GetFieldDefnRef(target)->GetType() != OFTDateTime || !feature.IsFieldSetAndNotNull(target)) return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
    float second = 0;
    feature.GetFieldAsDateTime(target, &year, &month, &day, &hour, &minute, &second, &zone);
    const long millisecond = std::lround(second * 1000) % 1000;
    if (millisecond != 1 && millisecond != 999) return;
    constexpr float kNudge = 100e-6F;
    feature.SetField(target, year, month, day, hour, minute, second + (millisecond == 1 ? kNudge : -kNudge), zone);
  }

  /// The text that a spreadsheet would hold for a finite real that it reads back as infinite, as an .xlsx holds
  /// 1.7976931348623157e308 in 16 figures, as 1.797693134862316e+308; GDAL then reads each value of the field as text.
  std::optional<std::string> BeyondLargestReal(double real) const {
    if (!is_spreadsheet_ || !real_form_ || !std::isfinite(real)) return std::nullopt;
    char digits[400];
    std::snprintf(digits, sizeof digits, real_form_->form, real);
    if (std::isfinite(std::strtod(digits, nullptr))) return std::nullopt;
    return digits;
  }

  /// A real that GDAL writes as the text of another number in a format of text. GDAL writes a single-precision number
  /// to JSON, KML and GML in 8 figures, where one may take 9, and to a spreadsheet as it writes a double, which reads
  /// back as another such number only where it has too few decimals, as in an .ods.
  void NoteRealChanged(double real, const FieldDef& field, const OGRFieldDefn& place, std::int64_t row) {
    const bool single = field.type == FieldType::Float;
    if (single && !std::isfinite(real)) return;
    const auto written_in = [&](const char* form) {
      char digits[400];
      std::snprintf(digits, sizeof digits, form, real);
      return std::strtod(digits, nullptr);
    };
    std::optional<double> read;
    if (single && (is_json_ || is_kml_ || is_gml_)) {
      read = written_in("%.8g");
    } else if (is_json_) {
      read = JsonRealChanged(real);
    } else if (real_form_ && place.GetWidth() == 0) {
      read = written_in(real_form_->form);
    }
    if (!read || (single ? static_cast<float>(*read) == static_cast<float>(real) : *read == real)) return;
    std::string given;
    if (single) AppendShortest(real, true, given);
    notes_.Note(row, Format(u"the value of \"%s\", %s, was written as %s, as GDAL writes it in %s.", field.name,
                            single ? FromUtf8(given) : ToString(real), ToString(*read),
                            is_json_ ? u"GeoJSON"
                            : is_kml_ ? u"KML"
                            : is_gml_ ? u"GML"
                                      : real_form_->format));
  }

  /// The row's shape as the file is given it: in the reference of the file, and of the kind that one appended to holds.
  HRESULT ShapeToWrite(IRow& row, ComPtr<IGeometry>* geometry) const {
    const HRESULT projected = ProjectGeometry(row.Geometry().Get(), reference_.Get(), geometry);
    if (FAILED(projected)) {
      return Failure(projected, Format(u"Cannot write feature %d of \"%s\" to \"%s\". %s", row.Id(), table_name_,
                                       path_, DescribeFailure(projected)));
    }
    if (!*geometry || !target_shape_) return S_OK;
    Variant value = GeometryValue(geometry->Get());
    RETURN_IF_FAILED(FitForAppend(*target_shape_, row, value));
    *geometry = GeometryOf(value);
    return S_OK;
  }

  /// The first shape whose coordinates the written file reads back as other numbers, told once with how many shapes do
  /// so. GDAL writes the coordinates of KML without an exponent, so that 1e-300 is 0, and a longitude beyond 180
  /// degrees as another, those of GML with 17 figures but reads them back in fewer, and those that it appends to a
  /// GeoJSON file to 15 decimals, where it cannot be told otherwise. The file's rows before `before` were there
  /// already.
  HRESULT NoteChangedCoordinates(StringView staged, GIntBig before) {
    const std::int32_t given = fields_.Find(FieldType::Geometry);
    if (given == kNoField || !options_.changed) return S_OK;
    for (const StringView exact : kEndingsOfExactCoordinates)
      if (HasExtension(path_, exact)) return S_OK;
    const GDALDatasetUniquePtr written(GDALDataset::Open(ToUtf8(staged).c_str(), GDAL_OF_VECTOR));
    OGRLayer* const layer = written && written->GetLayerCount() > 0 ? written->GetLayer(0) : nullptr;
    if (!layer || layer->GetLayerDefn()->GetGeomFieldCount() == 0) {
      CPLErrorReset();
      return S_OK;
    }
    for (GIntBig i = 0; i < before; ++i) OGRFeatureUniquePtr(layer->GetNextFeature());

    std::int64_t changed = 0;
    String first;
    const bool z = fields_[given].geometry.has_z && layout_.has_z;
    const QueryFilter shapes{options_.filter.where, options_.filter.object_ids, {fields_[given].name}};
    std::vector<double> wanted, read;
    RETURN_IF_FAILED(ForEachRow(table_, shapes, [&](IRow& row) {
      if (IsCancelled(options_.cancel)) return Failure(E_ABORT, u"Cancelled.");
      const OGRFeatureUniquePtr feature(layer->GetNextFeature());
      ComPtr<IGeometry> geometry;
      RETURN_IF_FAILED(ShapeToWrite(row, &geometry));
      const OGRGeometry* const shape = feature ? feature->GetGeometryRef() : nullptr;
      if (!geometry || !shape) return S_OK;
      std::string bytes;
      OGRGeometry* made = nullptr;
      AppendWkb(geometry->Coordinates(), layout_, bytes);
      if (OGRGeometryFactory::createFromWkb(bytes.data(), nullptr, &made, bytes.size()) != OGRERR_NONE) return S_OK;
      const OGRGeometryUniquePtr handed(made);
      wanted.clear();
      read.clear();
      AppendCoordinates(*handed, z, wanted);
      AppendCoordinates(*shape, z, read);
      // A file with a coordinate that is not a finite number is one that is refused as it is read.
      const auto unread = std::ranges::find_if_not(read, [](double ordinate) { return std::isfinite(ordinate); });
      if (unread != read.end()) {
        return Failure(E_FAIL, Format(u"Cannot write \"%s\": a coordinate of the shape of feature %d reads back as %s, "
                                      u"as GDAL writes and reads a .%s file, so the file could not be read. Correct "
                                      u"the coordinate, or copy to a .gpkg file.",
                                      path_, row.Id(), ToString(*unread), ToLower(FileExtension(path_))));
      }
      // A format may close a ring or drop a repeated point, which is no change of a coordinate.
      if (wanted.size() != read.size()) return S_OK;
      const auto [from, to] = std::ranges::mismatch(wanted, read);
      if (from == wanted.end()) return S_OK;
      if (++changed == 1)
        first = Format(u"Feature %d of \"%s\": a coordinate of the shape, %s, reads back as %s", row.Id(), path_,
                       ToString(*from), ToString(*to));
      return S_OK;
    }));
    CPLErrorReset();
    if (changed == 0) return S_OK;
    const String ending = ToLower(FileExtension(path_));
    options_.changed->push_back(changed == 1 ? Format(u"%s, as GDAL writes and reads a .%s file.", first, ending)
                                             : Format(u"%s, as GDAL writes and reads a .%s file; so do coordinates of "
                                                      u"%s shapes in all.",
                                                      first, ending, changed));
    return S_OK;
  }

  /// A number appended to a field of the file that holds it as another, as a table tells it as it stores it.
  void NoteHeldOtherwise(FieldType type, const String& name, const Variant& given, const Variant& held,
                         std::int64_t row) {
    const StoredOtherwise otherwise = HeldOtherwise({.name = name, .type = type}, given, held);
    if (otherwise.stored.empty()) return;
    notes_.Note(row, type == FieldType::Float
                         ? Format(u"the value of \"%s\" is %s, which its field of single-precision numbers cannot "
                                  u"keep, so it was written as %s.",
                                  name, otherwise.given, otherwise.stored)
                         : OtherIntegerNote(name, otherwise.given, otherwise.stored, true));
  }

  HRESULT FitForAppend(const FieldDef& field, const IRow& row, Variant& value) const {
    HRESULT fits = CheckWholeNumber(field, value);
    if (SUCCEEDED(fits)) fits = Coerce(field, value);
    if (SUCCEEDED(fits)) return fits;
    return Failure(fits, Format(u"Cannot append row %d of \"%s\". %s", row.Id(), table_name_, DescribeFailure(fits)));
  }

  HRESULT PutValue(const Variant& value, const FieldDef& field, OGRFeature& feature, int target, std::int64_t row) {
    if (is_dbase_) RETURN_IF_FAILED(CheckFitsDbase(value, field));
    if (!value.HasValue()) {
      feature.SetFieldNull(target);
    } else if (value.IsInteger() && TakesNumbersUnquoted(target)) {
      PutUnquotedNumber(std::to_string(value.ToInt64().value_or(0)), feature, target);
    } else if (value.IsInteger()) {
      PutInteger(value.ToInt64().value_or(0), field, feature, target, row);
    } else if (value.IsReal()) {
      const double real = value.ToDouble().value_or(0);
      if (is_dbase_ && std::isfinite(real)) {
        PutDbaseReal(real, field, feature, target, row);
      } else if (std::isfinite(real) && feature.GetFieldDefnRef(target)->GetType() == OFTString) {
        std::string text;
        AppendShortest(real, field.type == FieldType::Float, text);
        if (TakesNumbersUnquoted(target)) {
          PutUnquotedNumber(text, feature, target);
        } else {
          feature.SetField(target, text.c_str());
        }
      } else if (const std::optional<std::string> beyond = BeyondLargestReal(real)) {
        notes_.Note(row, Format(u"the value of \"%s\", %s, is written in %s as %s, which is beyond the largest real, "
                                u"so that GDAL would read the field as text, and was left out.",
                                field.name, ToString(real), real_form_->format, FromUtf8(*beyond)));
        feature.SetFieldNull(target);
      } else if (std::isfinite(real) ||
                 (!is_json_ && !is_delimited_ && !is_dbase_ && !is_spreadsheet_ &&
                  !(is_geopackage_ && std::isnan(real)))) {
        feature.SetField(target, real);
        // SQLite stores a real without a fraction as an integer, which has no -0.
        if (is_geopackage_ && real == 0 && std::signbit(real))
          notes_.Note(row, Format(u"the value of \"%s\" is -0, which a GeoPackage stores as 0.", field.name));
        if (is_xlsx_ && real == 0 && std::signbit(real))
          minus_zeros_.push_back({records_ + rows_written_, target, row, field.name});
        NoteRealChanged(real, field, *feature.GetFieldDefnRef(target), row);
      } else {
        // A dBASE table or a spreadsheet would write infinity as "inf", which its other readers do not take as a
        // number, and SQLite stores NaN in a GeoPackage as null.
        const StringView holder = is_json_                      ? u"JSON"
                                  : is_delimited_               ? u"a CSV file"
                                  : is_spreadsheet_             ? u"a spreadsheet"
                                  : is_geopackage_              ? u"a GeoPackage"
                                  : HasExtension(path_, u"shp") ? u"a shapefile"
                                                                : u"a dBASE table";
        notes_.Note(row, Format(u"the value of \"%s\" is %s, which %s cannot hold, and was left out.", field.name,
                                std::isnan(real) ? u"not a number" : u"not a finite number", holder));
        feature.SetFieldNull(target);
      }
    } else if (const std::optional<std::string> bytes = BlobBytes(value)) {
      if (bytes->empty() && (is_delimited_ || is_spreadsheet_)) {
        notes_.Note(row, Format(u"the value of \"%s\" is an empty blob, which reads back as none.", field.name));
      }
      feature.SetField(target, static_cast<int>(bytes->size()), static_cast<const void*>(bytes->data()));
    } else {
      std::string text = ToUtf8(value.ToText());
      if (!xml_format_.empty()) {
        int count = 0;
        char32_t first = 0;
        text = WithoutNonXmlCharacters(text, &count, &first);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(first));
        if (count == 1) {
          notes_.Note(row, Format(u"the text of \"%s\" holds a character that %s cannot hold, %s, which was left "
                                  u"out.",
                                  field.name, xml_format_, FromUtf8(code)));
        } else if (count > 1) {
          notes_.Note(row, Format(u"the text of \"%s\" holds %s characters that %s cannot hold, such as %s, which "
                                  u"were left out.",
                                  field.name, count, xml_format_, FromUtf8(code)));
        }
      }
      // GDAL takes a text only up to its first NUL.
      if (text.find('\0') != std::string::npos)
        notes_.Note(row, Format(u"the text of \"%s\" holds a NUL character, and was cut at it.", field.name));
      if (is_spreadsheet_ && value.Type() == VT_DATE && text.find('.') != std::string::npos)
        split_seconds_.push_back({records_ + rows_written_, target, row, field.name, FromUtf8(text)});
      if (!xml_format_.empty() && text.find('\r') != std::string::npos) {
        notes_.Note(row, Format(u"the text of \"%s\" holds a CR, as in a CR LF, which %s cannot hold, as XML reads it "
                                u"as an LF.",
                                field.name, xml_format_));
      }
      // GDAL tells an empty text of KML from none.
      if (text.empty() && (is_dbase_ || (!xml_format_.empty() && !is_kml_))) {
        notes_.Note(row, Format(u"the text of \"%s\" is empty, which %s cannot tell from none, and reads as none.",
                                field.name, is_dbase_ ? u"a dBASE table" : xml_format_));
      }
      // GDAL reads a KML text without the blanks and line breaks before it and the blanks after it, and a GML one
      // without the blanks, tabs and line breaks before it.
      if ((is_kml_ && (text.find_first_of(" \r\n") == 0 || text.ends_with(' '))) ||
          (is_gml_ && text.find_first_of(" \t\r\n") == 0)) {
        notes_.Note(row, Format(u"the text of \"%s\" %s, which %s leaves out as it is read.", field.name,
                                is_kml_ ? u"begins with blanks or line breaks, or ends with blanks"
                                        : u"begins with blanks, tabs or line breaks",
                                xml_format_));
      }
      // A dBASE table fills out a text with blanks, which are read as none of it.
      if (is_dbase_ && text.ends_with(' ') && text.find('\0') == std::string::npos) {
        notes_.Note(row, text.find_first_not_of(' ') == std::string::npos
                             ? Format(u"the text of \"%s\" is only blanks, which a dBASE table cannot tell from an "
                                      u"empty field, and reads as none.",
                                      field.name)
                             : Format(u"the text of \"%s\" ends in blanks, which a dBASE table cannot tell from those "
                                      u"that fill out the field, and reads without them.",
                                      field.name));
      }
      // A delimited text writes none as an empty value, and an empty text in quotes, which GDAL leaves out: it is
      // written as a byte that no UTF-8 text holds, and put in quotes once the file is written. A text is empty as
      // GDAL takes it, up to its first NUL.
      const bool marks_empty_text = is_delimited_ && text.c_str()[0] == '\0';
      empty_texts_marked_ |= marks_empty_text;
      if (is_json_ && (text.starts_with('[') || text.starts_with('{'))) {
        text.insert(text.begin(), kJsonTextMark);
        json_texts_marked_ = true;
      }
      // GDAL writes a text of an .ods that begins with "of:=" as a formula, which a spreadsheet works out, so that
      // "of:=2*3" would read as 6; it is written after a mark, which is taken out once the file is written.
      if (is_ods_ && text.starts_with("of:=")) {
        text.insert(0, kFormulaTextMark);
        formula_texts_marked_ = true;
      }
      feature.SetField(target, marks_empty_text ? kEmptyTextMark : text.c_str());
    }
    return S_OK;
  }

  /// The types file of a new CSV file, which GDAL wrote as it was told of the fields, with its shapes and reals given
  /// as such.
  HRESULT TypeTextColumns(StringView staged) const {
    if (text_columns_.empty()) return S_OK;
    const String file = TypesFile(staged);
    std::string bytes;
    RETURN_IF_FAILED(ReadFile(file, &bytes));
    std::vector<std::string> types;
    const std::size_t end = bytes.find_first_of("\r\n");
    for (std::size_t from = 0;;) {
      const std::size_t comma = std::min(bytes.find(',', from), end);
      types.push_back(bytes.substr(from, comma - from));
      if (comma == end) break;
      from = comma + 1;
    }
    for (const auto& [column, type] : text_columns_) {
      if (column < std::ssize(types)) types[column] = type;
    }
    std::string typed;
    for (const std::string& type : types) typed += (typed.empty() ? "" : ",") + type;
    return Rewrite(file, typed + (end == std::string::npos ? std::string() : bytes.substr(end)));
  }

  /// GDAL quotes the integers, and the texts that look like numbers, of the rows that it appends to a delimited text,
  /// where those of a new one are quoted only where they hold a separator, a quote or a line break: the appended rows
  /// are written as the first ones, so that a reader takes their values for the same types.
  HRESULT UnquoteAppended(StringView staged) const {
    std::string bytes;
    RETURN_IF_FAILED(ReadFile(staged, &bytes));
    constexpr std::string_view kNeedsQuotes = ",;\t\"\r\n";
    std::string unquoted = bytes.substr(0, appended_from_);
    for (std::size_t at = appended_from_; at < bytes.size();) {
      // At the start of a value.
      if (bytes[at] == '"') {
        std::size_t end = at + 1;
        while (end < bytes.size() && (bytes[end] != '"' || (end + 1 < bytes.size() && bytes[end + 1] == '"')))
          end += bytes[end] == '"' ? 2 : 1;
        const std::string_view value = std::string_view(bytes).substr(at + 1, end - at - 1);
        const bool needs_quotes = value.find_first_of(kNeedsQuotes) != std::string_view::npos;
        unquoted += needs_quotes ? std::string_view(bytes).substr(at, end + 1 - at) : value;
        at = std::min(end + 1, bytes.size());
      }
      const std::size_t next = std::min(bytes.find_first_of(kNeedsQuotes, at), bytes.size());
      unquoted.append(bytes, at, next - at);
      if (next < bytes.size()) unquoted += bytes[next];
      at = next + 1;
    }
    if (unquoted.size() == bytes.size()) return S_OK;
    return Rewrite(staged, unquoted);
  }

  /// Writes each empty text of the rows written to a delimited text as "", in place of the byte that marks it.
  /// The .ods without the mark before each text that begins as a formula, zipped again as GDAL zips it, with its
  /// mimetype first and stored as it is, as the format asks.
  HRESULT UnmarkFormulaTexts(StringView staged) const {
    const std::string zip = "/vsizip/" + ToUtf8(staged);
    const CPLStringList listed(VSIReadDirRecursive(zip.c_str()));
    std::vector<std::string> members;
    for (int i = 0; i < listed.size(); ++i) {
      if (!std::string_view(listed[i]).ends_with('/')) members.emplace_back(listed[i]);
    }
    std::ranges::stable_partition(members, [](const std::string& name) { return name == "mimetype"; });
    if (std::ranges::find(members, "content.xml") == members.end()) return Fail();

    const std::string rezipped = "/vsimem/" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".ods";
    bool zipped = true;
    void* const out = CPLCreateZip(rezipped.c_str(), nullptr);
    if (!out) return Fail();
    for (const std::string& member : members) {
      GByte* data = nullptr;
      vsi_l_offset size = 0;
      if (!VSIIngestFile(nullptr, (zip + "/" + member).c_str(), &data, &size, -1)) {
        zipped = false;
        break;
      }
      std::string bytes(reinterpret_cast<const char*>(data), size);
      VSIFree(data);
      if (member == "content.xml") {
        for (std::size_t at = bytes.find(kFormulaTextMark); at != std::string::npos; at = bytes.find(kFormulaTextMark, at))
          bytes.erase(at, kFormulaTextMark.size());
      }
      CPLStringList options;
      if (member == "mimetype") options.SetNameValue("COMPRESSED", "NO");
      zipped = CPLCreateFileInZip(out, member.c_str(), options.List()) == CE_None;
      for (std::size_t at = 0; zipped && at < bytes.size(); at += kZipBlock) {
        const std::size_t block = std::min(kZipBlock, bytes.size() - at);
        zipped = CPLWriteFileInZip(out, bytes.data() + at, static_cast<int>(block)) == CE_None;
      }
      zipped = CPLCloseFileInZip(out) == CE_None && zipped;
      if (!zipped) break;
    }
    zipped = CPLCloseZip(out) == CE_None && zipped;
    vsi_l_offset length = 0;
    GByte* const buffer = VSIGetMemFileBuffer(rezipped.c_str(), &length, FALSE);
    const std::string bytes = zipped && buffer ? std::string(reinterpret_cast<const char*>(buffer), length) : std::string();
    VSIUnlink(rezipped.c_str());
    if (!zipped) return Fail();
    return Rewrite(staged, bytes);
  }

  HRESULT QuoteEmptyTexts(StringView staged) const {
    std::string bytes;
    RETURN_IF_FAILED(ReadFile(staged, &bytes));
    std::string quoted = bytes.substr(0, appended_from_);
    for (std::size_t at = appended_from_; at < bytes.size(); ++at) {
      if (bytes[at] == *kEmptyTextMark) {
        quoted += "\"\"";
      } else {
        quoted += bytes[at];
      }
    }
    return Rewrite(staged, quoted);
  }

  /// Takes the mark out of each text of a JSON file that begins as an array or an object, where it begins a string.
  HRESULT UnmarkJsonTexts(StringView staged) const {
    std::string bytes;
    RETURN_IF_FAILED(ReadFile(staged, &bytes));
    std::string unmarked;
    unmarked.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const bool is_mark = bytes[at] == kJsonTextMark && at > 0 && bytes[at - 1] == '"' && at + 1 < bytes.size() &&
                           (bytes[at + 1] == '[' || bytes[at + 1] == '{');
      if (!is_mark) unmarked += bytes[at];
    }
    return Rewrite(staged, unmarked);
  }

  bool TakesNumbersUnquoted(int target) const {
    return std::ranges::find(numbers_unquoted_, target) != numbers_unquoted_.end();
  }

  /// The number's text, after the mark that has its quotes taken out once the file is written.
  void PutUnquotedNumber(const std::string& number, OGRFeature& feature, int target) {
    feature.SetField(target, (kJsonNumberMark + number).c_str());
    json_numbers_marked_ = true;
  }

  /// Takes out each mark of a number's text with the quotes around it, so that the number is written as one.
  HRESULT UnquoteJsonNumbers(StringView staged) const {
    std::string bytes;
    RETURN_IF_FAILED(ReadFile(staged, &bytes));
    std::string unquoted;
    unquoted.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if (bytes[at] != '"' || at + 1 == bytes.size() || bytes[at + 1] != kJsonNumberMark) {
        unquoted += bytes[at];
        continue;
      }
      // The digits of a number, its sign, point and exponent need no escape, so the next quote closes them.
      const std::size_t end = std::min(bytes.find('"', at + 2), bytes.size());
      unquoted.append(bytes, at + 2, end - at - 2);
      at = end;
    }
    return Rewrite(staged, unquoted);
  }

  /// A dBASE table writes a real in as many decimals as its field has, which may round it, and cuts short one that
  /// does not fit the field's width, which would then read as another number: that is left out.
  void PutDbaseReal(double real, const FieldDef& field, OGRFeature& feature, int target, std::int64_t row) {
    const OGRFieldDefn& place = *feature.GetFieldDefnRef(target);
    if (place.GetType() != OFTReal) {
      feature.SetField(target, real);
      return;
    }
    const std::string text = DbaseRealText(real, place.GetPrecision());
    if (text.empty() || std::ssize(text) > place.GetWidth()) {
      const bool fits_none = text.empty() || std::ssize(text) > kWidestDbaseNumber;
      notes_.Note(row, Format(u"the value of \"%s\", %s, is too wide for %s, which holds %s characters, and was left "
                              u"out.",
                              field.name, ToString(real), fits_none ? u"any field of a dBASE table" : u"the field",
                              fits_none ? kWidestDbaseNumber : place.GetWidth()));
      feature.SetFieldNull(target);
      return;
    }
    feature.SetField(target, real);
    double read = 0;
    std::from_chars(text.data(), text.data() + text.size(), read);
    const bool single = field.type == FieldType::Float;
    if (single ? static_cast<float>(read) == static_cast<float>(real) : read == real) return;
    notes_.Note(row, Format(u"the value of \"%s\", %s, has more decimals than the field holds, %s, and was written "
                            u"as %s.",
                            field.name, ToString(real), place.GetPrecision(), ToString(read)));
  }

  /// GDAL widens a field of a dBASE table for an integer that it does not fit, which a table keeps for its fields: such
  /// an integer is left out.
  void PutInteger(std::int64_t integer, const FieldDef& field, OGRFeature& feature, int target, std::int64_t row) {
    if (is_dbase_ && KeepsDbaseWidth(field) && DbaseIntegerWidth(integer) > field.precision) {
      notes_.Note(row, Format(u"the value of \"%s\", %s, is too wide for the field, which holds %s characters, and "
                              u"was left out.",
                              field.name, integer, field.precision));
      feature.SetFieldNull(target);
      return;
    }
    feature.SetField(target, static_cast<GIntBig>(integer));
  }

  HRESULT CheckFitsDbase(const Variant& value, const FieldDef& field) const {
    const bool has_time = value.Type() == VT_DATE && std::fmod(value.ToDouble().value_or(0), 1) != 0;
    if (!has_time && ToUtf8(value.Text()).size() <= kLongestDbaseText) return S_OK;
    return Failure(E_FAIL, Format(u"\"%s\" cannot hold the %s in the field \"%s\". Use a .gpkg file or a geodatabase.",
                                  path_, has_time ? u"time of day" : u"long text", field.name));
  }

  GdalScope scope_;
  ITable& table_;
  const String table_name_ = TableNameForMessages(table_);
  const FieldDefs fields_;
  const String path_;
  const bool is_dbase_ = IsFolderTable(path_);
  // GDAL leaves out of a JSON file a real that is infinite or not a number, and writes one in a CSV file as a text that
  // it does not read back as a number.
  const bool is_json_ = IsJsonFile(path_);
  const bool is_geopackage_ = HasExtension(path_, u"gpkg");
  const bool is_spreadsheet_ = IsSpreadsheet(path_);
  const bool is_ods_ = HasExtension(path_, u"ods");
  const bool is_xlsx_ = HasExtension(path_, u"xlsx");
  const StringView xml_format_ = XmlFormatOf(path_);
  const bool is_delimited_ = IsDelimitedText(path_);
  const bool is_gml_ = HasExtension(path_, u"gml") || HasExtension(path_, u"xml");
  const bool is_kml_ = HasExtension(path_, u"kml");
  const bool holds_degrees_alone_ = is_kml_ || HasExtension(path_, u"geojsonl") || HasExtension(path_, u"geojsons");
  // GDAL leaves a row without a shape out of a FlatGeobuf file without a word.
  const bool holds_rows_without_shapes_ = !HasExtension(path_, u"fgb");
  const VectorWriteOptions& options_;
  const std::int64_t free_before_;
  const RealForm* const real_form_ = RealFormOf(path_, options_.append);

  GDALDatasetUniquePtr dataset_;
  OGRLayer* layer_ = nullptr;
  std::vector<int> targets_;                            ///< The layer's field for each of the table's.
  FieldDefs target_fields_;                             ///< Those of the file appended to, as they are read.
  std::vector<std::optional<FieldDef>> target_defs_;    ///< The one for each of the table's, where there is one.
  std::vector<std::optional<RealPlaces>> real_places_;  ///< Those of each field of reals of a new dBASE table.
  std::vector<bool> holds_values_ = std::vector<bool>(fields_.Count());  ///< Whether a row written has one there.
  std::vector<std::int64_t> empty_at_end_;  ///< The rows written after the last that holds a value.
  std::size_t appended_from_ = 0;           ///< Where the rows appended to a file begin.
  StringArray blobs_as_text_;               ///< The fields of blobs, named in quotes, which are written as text.
  StringArray dates_as_text_;               ///< The fields of dates of a new KML file, which are written as text.
  std::int64_t rows_written_ = 0;
  /// A time with a part of a second written to a spreadsheet, by its feature's place in the file, counted from 0.
  struct SplitSecond {
    std::int64_t feature = 0;
    int field = 0;
    std::int64_t row = 0;  ///< As it is told of.
    String name;
    String written;
  };
  std::vector<SplitSecond> split_seconds_;
  /// A -0 written to an .xlsx, by its feature's place in the file, counted from 0.
  struct MinusZero {
    std::int64_t feature = 0;
    int field = 0;
    std::int64_t row = 0;  ///< As it is told of.
    String name;
  };
  std::vector<MinusZero> minus_zeros_;
  bool holds_shapes_ = false;               ///< Whether a row written has a shape.
  bool empty_texts_marked_ = false;         ///< Whether an empty text was written to a delimited text.
  bool json_texts_marked_ = false;          ///< Whether a text was marked to be written to a JSON file as a string.
  bool json_numbers_marked_ = false;        ///< Whether a number was marked to be written to a JSON file unquoted.
  /// The fields of a JSON file appended to that GDAL reads as texts, as they hold no values, and take numbers.
  std::vector<int> numbers_unquoted_;
  bool formula_texts_marked_ = false;       ///< Whether a text of an .ods that begins as a formula was written.
  /// The columns of a new CSV file whose values are handed to GDAL as texts, and the types that they hold.
  std::vector<std::pair<int, const char*>> text_columns_;
  int shape_text_ = kNoField;  ///< The field of a new CSV file that holds the shapes' well-known text.
  std::optional<FieldDef> target_shape_;
  StringArray left_out_;
  FieldRenames renamed_;
  ComPtr<ISpatialReference> reference_;
  WkbLayout layout_;
  bool keeps_ids_ = false;
  int fields_made_ = 0;       ///< Those of a new file.
  std::int64_t records_ = 0;  ///< Those of the file, with the rows written so far.
  ReadNotes notes_{path_, options_.changed, u"written", is_dbase_ ? u"Record" : u"Feature"};
  GdalWarnings gdal_warnings_{path_, options_.changed, u"written"};
};

}  // namespace

HRESULT CheckWritableFormat(StringView path) {
  const GdalScope scope;
  // A path inside a file that a copy writes, as FILE.gpkg/TABLE, reads a table of that file, but a copy writes a whole
  // file and no table within one.
  if (const StringView file = ParentPath(path);
      WriterFor(FileExtension(file)) && !IsFolder(file) && (!WriterFor(FileExtension(path)) || PathExists(file))) {
    const StringView name = WithoutExtension(FileName(path));
    const String own = WriterFor(FileExtension(path)) ? String(FileName(path)) : Concat(name, u".", FileExtension(file));
    return Failure(E_INVALIDARG,
                   Format(u"\"%s\" names a table within the file \"%s\", and a copy writes no table into a file: it "
                          u"writes a whole file. Copy to a file of its own, as %s beside it, or to a table of a .gdb "
                          u"folder, which holds many, as in NAME.gdb/%s.",
                          path, file, own, name));
  }
  if (WriterFor(FileExtension(path))) return S_OK;
  return Failure(E_INVALIDARG,
                 Format(u"The ending of \"%s\" names no format that a copy writes. Use one of %s, or a path inside a "
                        u".gdb folder; for another format, write a .gpkg file and convert it, as with ogr2ogr.",
                        path, Join(WritableEndings(), u", ")));
}

HRESULT CheckWrittenPath(StringView path, bool append, int scratch_folders) {
  // GDAL is handed the path of the file in a scratch folder beside its place, and of nothing longer than it takes
  // whole; a file of JSON that is appended to it reads as it reads any.
  const std::size_t prefix = append && IsJsonFile(path) ? CancellablePrefixLength() : 0;
  RETURN_IF_FAILED(CheckPathLength(u"write", path, prefix, scratch_folders * ScratchNameLength(),
                                   scratch_folders == 1
                                       ? u"the folder beside it in which a copy first writes it"
                                       : u"making it first in scratch folders, one in another, beside its place"));
  // The names of the files beside it: a shapefile's others are as long as its .shp.
  const std::size_t name = ToUtf8(FileName(path)).size();
  std::size_t added = 0;
  StringView added_by;
  if (IsDelimitedText(path)) {
    added = ToUtf8(FileName(TypesFile(path))).size() - name;
    added_by = u"the .csvt beside it, which gives the types of its fields,";
  } else if (HasExtension(path, u"gpkg")) {
    added = ToUtf8(StringView(u"-journal")).size();
    added_by = u"the log that SQLite keeps beside it, named as it is with \"-journal\" added,";
  }
  if (const std::size_t longest = LongestFileName(ParentPath(AbsolutePath(path))); name + added > longest)
    return NameTooLong(u"write", path, name, longest, added, added_by);
  // GDAL takes no name of a GeoPackage's table that begins with one of these, and a new file's table is named as the
  // file is.
  const String table(WithoutExtension(FileName(path)));
  if (append || !HasExtension(path, u"gpkg") || table.empty() ||
      StringView(u"`~!@#$%^&*()+-={}|[]\\:\";'<>?,./").find(table.front()) == StringView::npos)
    return S_OK;
  return Failure(E_INVALIDARG, Format(u"Cannot write \"%s\": its table is named as the file is, and \"%s\" cannot be "
                                      u"the name of a table in a .gpkg file, as it begins with \"%s\". Try \"_%s.%s\".",
                                      path, table, table.substr(0, 1), table.substr(1), FileExtension(path)));
}

HRESULT WriteVectorFile(ITable& table, StringView path, const VectorWriteOptions& options, std::int32_t* rows,
                        StringArray* left_out, FieldRenames* renamed) {
  for (const auto& [ending, format] : kFormatsNotAppendedTo) {
    if (!options.append || !HasExtension(path, ending)) continue;
    return Failure(E_INVALIDARG, Format(u"A %s file cannot be appended to, and \"%s\" is one. Copy to a new file, or "
                                        u"append to a .gpkg file and copy that to %s with --overwrite.",
                                        format, path, format));
  }
  RETURN_IF_FAILED(CheckWrittenPath(path, options.append, 1));
  const String absolute = AbsolutePath(path);
  const std::int64_t free_before = FreeBytesOnDisk(ParentPath(absolute));
  ScratchFolder staging(ParentPath(absolute));
  RETURN_IF_FAILED(staging.Unmade(u"write", path));
  Writer writer(table, path, options, free_before);
  // GDAL's own words name the file that it was handed, the staged one, and a message names the target in its stead.
  const String staged = JoinPath(staging.Path(), FileName(path));
  const std::size_t told = options.changed ? options.changed->size() : 0;
  const HRESULT written = writer.Write(staged, rows);
  if (options.changed) {
    for (auto it = options.changed->begin() + static_cast<std::ptrdiff_t>(told); it != options.changed->end(); ++it)
      *it = ReplaceAll(ReplaceAll(*it, staged, path), staging.Path(), ParentPath(absolute));
  }
  RETURN_IF_FAILED(NamingPlace(NamingPlace(written, staged, path), staging.Path(), ParentPath(absolute)));
  if (left_out) *left_out = writer.LeftOut();
  if (renamed) *renamed = writer.Renamed();
  // Closing and checking the written file take a while too; until it is in place a cancel leaves all as it was.
  if (IsCancelled(options.cancel)) return Failure(E_ABORT, u"Cancelled.");
  return MoveIntoPlace(staging, absolute, options.keep_existing);
}

HRESULT RemoveVectorFile(StringView path) {
  for (const String& name : MemberFiles(path)) RETURN_IF_FAILED(RemovePath(JoinPath(ParentPath(path), name)));
  return S_OK;
}

}  // namespace trellion::gdb
