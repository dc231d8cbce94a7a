#include "host/geodatabase/files/vector_reader.h"

#include <cpl_vsi.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "host/api/shape.h"
#include "host/geodatabase/field_values.h"
#include "host/geodatabase/files/gdal_access.h"
#include "host/geodatabase/files/geopackage_reader.h"
#include "host/geodatabase/files/json_properties.h"
#include "host/geodatabase/files/read_warnings.h"
#include "host/geodatabase/files/sheet_cells.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/rows.h"
#include "host/geodatabase/sqlite.h"
#include "host/geometry/ogr_reference.h"
#include "host/geometry/wkb.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::int64_t kLargestExactInteger = std::int64_t{1} << 53;
constexpr const char* kTurnTableAlias = "/vsimem/trellion/turns.dbf";

/// A name for SQL as GDAL gives it, byte for byte, which need not be UTF-8.
std::string QuotedName(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

/// Calls `visit(OGRFeature&)` on each feature, up to the first failure of either.
template <class Visit>
HRESULT ForEachFeature(OGRLayer& layer, StringView file, Visit visit) {
  layer.ResetReading();
  for (;;) {
    CPLErrorReset();
    const OGRFeatureUniquePtr feature(layer.GetNextFeature());
    if (ReadIsCancelled()) return CancelledRead();
    if (GdalHasFailed()) return GdalFailure(u"read", file);
    if (!feature) return S_OK;
    RETURN_IF_FAILED(visit(*feature));
  }
}

/// A field of a delimited text that GDAL would read as numbers, though one of its values is written with a leading
/// zero, which a number would not keep.
struct NumbersAsText {
  int field = 0;
  std::int64_t feature = 0;  ///< The first that holds such a value, counted from 1.
  std::string value;
};

/// Copies of files in memory, in a folder of their own, that GDAL reads in place of the files; removed with this.
class MemoryFolder {
 public:
  MemoryFolder() = default;
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  ~MemoryFolder() {
    for (const File& file : files_) VSIUnlink(file.path.c_str());
  }

  /// Where GDAL finds `bytes`, under the name `name`.
  const std::string& Place(StringView name, std::string bytes) {
    static std::atomic<int> folders;
    if (folder_.empty()) folder_ = "/vsimem/trellion/copies/" + std::to_string(++folders) + "/";
    File& file = files_.emplace_back(File{folder_ + ToUtf8(name), std::move(bytes)});
    VSIFCloseL(
        VSIFileFromMemBuffer(file.path.c_str(), reinterpret_cast<GByte*>(file.bytes.data()), file.bytes.size(), FALSE));
    return file.path;
  }

 private:
  struct File {
    std::string path;
    std::string bytes;
  };
  std::string folder_;
  std::list<File> files_;  ///< Where the bytes stay in place while GDAL reads them.
};

/// A layer of fields without features.
class FieldsAlone final : public OGRLayer {
 public:
  /// Takes `layout`, which holds one reference more.
  explicit FieldsAlone(OGRFeatureDefn* layout) : layout_(layout) { layout_->Reference(); }
  FieldsAlone(const FieldsAlone&) = delete;
  FieldsAlone& operator=(const FieldsAlone&) = delete;
  ~FieldsAlone() override { layout_->Release(); }

  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }
  OGRFeatureDefn* GetLayerDefn() override { return layout_; }
  GIntBig GetFeatureCount(int) override { return 0; }
  int TestCapability(const char*) override { return FALSE; }

 private:
  OGRFeatureDefn* const layout_;
};

/// An open file and one of its layers.
class Source {
 public:
  ~Source() {
    dataset_.reset();
    if (!turn_table_.empty()) VSIUnlink(kTurnTableAlias);
  }

  HRESULT Open(StringView file) {
    if (ReadIsCancelled()) return CancelledRead();
    RETURN_IF_FAILED(CheckPathLength(u"read", file, IsJsonFile(file) ? CancellablePrefixLength() : 0));
    std::string path = ToUtf8(file);
    // GDAL takes a folder of the name of a set's index or table for a damaged file.
    if (HasExtension(file, u"shp") || HasExtension(file, u"dbf")) {
      for (const StringView ending : {u".shx", u".dbf"}) {
        const String companion = Concat(WithoutExtension(file), ending);
        if (IsFolder(companion)) RETURN_IF_FAILED(RefuseUnlessFile(companion, u"open"));
      }
    }
    RETURN_IF_FAILED(CheckShapefileIndex(file));
    RETURN_IF_FAILED(CheckCoordinateSystemFile(file));
    if (HasExtension(file, kTurnTableExtension)) {
      // The dBASE driver goes by the extension alone.
      RETURN_IF_FAILED(ReadFile(file, &turn_table_));
      path = kTurnTableAlias;
      VSIFCloseL(VSIFileFromMemBuffer(kTurnTableAlias, reinterpret_cast<GByte*>(turn_table_.data()), turn_table_.size(),
                                      FALSE));
    }
    std::int64_t records = 0;
    bool leading_zeros = false;
    if (IsJsonFile(file)) RETURN_IF_FAILED(CheckJsonFile(file, &records));
    if (IsDelimitedText(file)) {
      std::string one_column;
      RETURN_IF_FAILED(CheckDelimitedText(file, &leading_zeros, &one_column, &delimited_notes_));
      if (!one_column.empty()) path = PlaceOneColumn(file, std::move(one_column));
    }
    // The first line names the fields, as in a file that a copy writes, where GDAL takes one that holds a number,
    // such as Name,2020, for the first record.
    // An empty value is none, as it is of a number; an empty text is written in quotes, as a copy writes it.
    const char* const csv_options[] = {"AUTODETECT_TYPE=YES", "AUTODETECT_SIZE_LIMIT=0", "KEEP_GEOM_COLUMNS=NO",
                                       "HEADERS=YES", "EMPTY_STRING_AS_NULL=YES", nullptr};
    // A list is kept as the JSON text of its elements, and a nested one with them.
    const char* const json_options[] = {"ARRAY_AS_STRING=YES", nullptr};
    // A dBASE field of integers too wide for 64-bit ones by its width is read as reals, which would round those beyond
    // 2^53, unless its values are looked at; which GDAL cannot do where they are cut short, and a read then refuses.
    const char* const dbase_options[] = {"ADJUST_TYPE=YES", nullptr};
    const bool adjusts_types = IsFolderTable(file) && HoldsCountedRecords(file);
    // GDAL writes what it finds of a GML file without a schema into a .gfs file beside it, unless told not to: a read
    // leaves the user's folder as it was.
    const char* const gml_options[] = {"WRITE_GFS=NO", nullptr};
    // A .tsv is read as a CSV file is, its types found from its values.
    const char* const* const options = IsDelimitedText(file)        ? csv_options
                                       : IsJsonFile(file)           ? json_options
                                       : adjusts_types              ? dbase_options
                                       : HasExtension(file, u"gml") ? gml_options
                                                                    : nullptr;
    // GDAL reads the whole of a JSON file as it opens it, and again as it counts its features.
    if (IsJsonFile(file)) path = CancellableReadPath(file);
    read_path_ = path;
    dataset_.reset(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_VERBOSE_ERROR, ReadersFor(FromUtf8(path)), options));
    if (ReadIsCancelled()) return CancelledRead();
    if (!dataset_ && IsDelimitedText(file)) return DelimitedTextOpenFailure(file);
    // GDAL names the path that it was told, which may be a copy, and not the format.
    if (!dataset_ && ReadersFor(FromUtf8(path)) &&
        std::string_view(CPLGetLastErrorMsg()).ends_with("not recognized as a supported file format.")) {
      return Failure(E_FAIL, Format(u"Cannot open \"%s\": it is not a file of the format that its ending, .%s, names.",
                                    file, ToLower(FileExtension(file))));
    }
    // GDAL's own words name neither what is wrong nor what to give, as for /dev/null or a file without an ending.
    if (!dataset_ && std::string_view(CPLGetLastErrorMsg()).ends_with("not recognized as a supported file format.")) {
      return Failure(E_FAIL, Format(u"Cannot open \"%s\": it is of no format that can be read. Give a file whose "
                                    u"ending names its format, such as .geojson, .csv or .gpkg.",
                                    file));
    }
    if (!dataset_) return GdalFailure(u"open", file);
    // The types file gives each field its type, which the values do not change.
    has_types_file_ = options == csv_options && PathExists(TypesFile(file));
    if (options == csv_options && leading_zeros && !has_types_file_) RETURN_IF_FAILED(FindNumbersAsText(file));
    return records > 1 ? CheckSequence(file, records) : S_OK;
  }

  /// Sorted by field.
  const std::vector<NumbersAsText>& TextFields() const { return text_fields_; }
  /// The layer of a delimited text read without types, where that reading is open, which gives the values as written.
  OGRLayer* AsWritten() const { return as_written_ ? as_written_->GetLayer(0) : nullptr; }
  /// Whether a delimited text has a file beside it that gives the types of its fields.
  bool HasTypesFile() const { return has_types_file_; }
  /// What is told of a delimited text as a whole, found as it was opened.
  const DelimitedTextNotes& DelimitedNotes() const { return delimited_notes_; }

  HRESULT OpenLayer(StringView file, StringView name, OGRLayer** layer) {
    RETURN_IF_FAILED(Open(file));
    *layer = name.empty() ? dataset_->GetLayer(0) : dataset_->GetLayerByName(ToUtf8(name).c_str());
    if (!*layer) return GdalFailure(u"find a table in", file);
    if (IsSpreadsheet(file) && IsSheetOfNamesAlone(read_path_, **layer)) *layer = ReadNamesAlone(**layer);
    if (HasExtension(file, u"xlsx")) return ReadXlsxTexts(file, FromUtf8((*layer)->GetName()), &sheet_texts_);
    return HasExtension(file, u"ods") ? FindSheetTypes(file, **layer) : S_OK;
  }

  /// Whether the layer is a sheet of the names of its fields alone, which has no rows.
  bool ReadsNamesAlone() const { return names_alone_ != nullptr; }

  /// The types of the fields of an .ods that GDAL reads as text only because their cell in the second row is empty,
  /// by place, where their other cells hold numbers or dates alone; none for the others, and empty for other files.
  const std::vector<std::optional<FieldType>>& SheetTypes() const { return sheet_types_; }
  /// The texts of cells of a spreadsheet that GDAL reads otherwise than the sheet gives them.
  const std::vector<OdsCellText>& SheetTexts() const { return sheet_texts_; }
  /// The fields of an .ods of times of day that GDAL reads as the file writes them, such as PT13H45M30S.
  const std::vector<int>& SheetTimes() const { return sheet_times_; }

  GDALDataset& Dataset() { return *dataset_; }
  /// Where GDAL reads the file: the file itself, or a copy that it reads in its place.
  const std::string& ReadPath() const { return read_path_; }

  /// Opens the reading of a delimited text without types, where it is not open, at its first feature. GDAL takes the
  /// types from a file beside it whatever it is told, so where there is one it reads a copy of the file in memory,
  /// beside which there is none.
  HRESULT OpenAsWritten(StringView file) {
    if (as_written_) return S_OK;
    std::string path = read_path_;
    if (has_types_file_) {
      std::string bytes;
      RETURN_IF_FAILED(ReadFile(file, &bytes));
      NameSecondField(file, bytes);
      path = untyped_copy_.Place(FileName(file), std::move(bytes));
    }
    const char* const options[] = {"AUTODETECT_TYPE=NO", "KEEP_GEOM_COLUMNS=NO", "HEADERS=YES", nullptr};
    as_written_.reset(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_VERBOSE_ERROR, ReadersFor(FromUtf8(path)), options));
    return AsWritten() ? S_OK : GdalFailure(u"open", file);
  }

 private:
  /// A delimited text of one column is read from a copy in memory whose header names a second field, beside copies of
  /// the files beside it that give its fields' types and its coordinate system.
  const std::string& PlaceOneColumn(StringView file, std::string bytes) {
    for (const String& companion : {TypesFile(file), Concat(WithoutExtension(file), u".prj")}) {
      std::string held;
      if (PathExists(companion) && SUCCEEDED(ReadFile(companion, &held)))
        one_column_copy_.Place(FileName(companion), std::move(held));
    }
    return one_column_copy_.Place(FileName(file), std::move(bytes));
  }

  /// The fields that the first row of the sheet names, of texts, as no row below tells their types.
  OGRLayer* ReadNamesAlone(OGRLayer& sheet) {
    sheet.ResetReading();
    const OGRFeatureUniquePtr names(sheet.GetNextFeature());
    sheet.ResetReading();
    auto* const layout = new OGRFeatureDefn(sheet.GetName());
    layout->SetGeomType(wkbNone);
    for (int i = 0; names && i < names->GetFieldCount(); ++i) {
      OGRFieldDefn field(names->GetFieldAsString(i), OFTString);
      layout->AddFieldDefn(&field);
    }
    names_alone_ = std::make_unique<FieldsAlone>(layout);
    return names_alone_.get();
  }

  HRESULT FindSheetTypes(StringView file, OGRLayer& layer) {
    const OGRFeatureDefn& layout = *layer.GetLayerDefn();
    layer.ResetReading();
    const OGRFeatureUniquePtr first(layer.GetNextFeature());
    layer.ResetReading();
    OdsSheet sheet;
    // A sheet of no rows is read through too, as rows that GDAL passes over leave it so.
    if (!first) return ReadOdsSheet(file, FromUtf8(layer.GetName()), 0, false, &sheet);
    std::vector<int> empty_texts;
    for (int i = 0; i < layout.GetFieldCount(); ++i) {
      if (layout.GetFieldDefn(i)->GetType() == OFTString && !first->IsFieldSetAndNotNull(i)) empty_texts.push_back(i);
    }
    RETURN_IF_FAILED(
        ReadOdsSheet(file, FromUtf8(layer.GetName()), layout.GetFieldCount(), !empty_texts.empty(), &sheet));
    sheet_types_.resize(sheet.types.size());
    for (const int i : empty_texts) {
      sheet_types_[i] = sheet.types[i];
      if (sheet.times[i]) sheet_times_.push_back(i);
    }
    sheet_texts_ = std::move(sheet.texts);
    return S_OK;
  }

  // A feature of a sequence that is not on a line of its own, nor after a record separator where the first one is,
  // would be passed over without a word.
  HRESULT CheckSequence(StringView file, std::int64_t records) {
    OGRLayer* const layer = dataset_->GetLayer(0);
    CPLErrorReset();
    const GIntBig read = layer ? layer->GetFeatureCount(TRUE) : 0;
    if (ReadIsCancelled()) return CancelledRead();
    if (GdalHasFailed()) return GdalFailure(u"read", file);
    if (read == records) return S_OK;
    return Failure(E_FAIL, Format(u"Cannot read \"%s\": it holds %s features, of which only %s can be read. Put each "
                                  u"feature on a line of its own, or begin each with a record separator.",
                                  file, records, std::int64_t{read}));
  }

  // GDAL reads a field as numbers where all its values are, and has no way to be told otherwise of one field, so the
  // values of those that are to be text are read from the file as it is without types.
  HRESULT FindNumbersAsText(StringView file) {
    OGRLayer* const typed = dataset_->GetLayer(0);
    std::vector<int> numbers;
    for (int i = 0; typed && i < typed->GetLayerDefn()->GetFieldCount(); ++i) {
      const OGRFieldType type = typed->GetLayerDefn()->GetFieldDefn(i)->GetType();
      if (type == OFTInteger || type == OFTInteger64 || type == OFTReal) numbers.push_back(i);
    }
    if (numbers.empty()) return S_OK;
    RETURN_IF_FAILED(OpenAsWritten(file));
    OGRLayer* const layer = AsWritten();
    if (layer->GetLayerDefn()->GetFieldCount() != typed->GetLayerDefn()->GetFieldCount())
      return Failure(E_FAIL, Format(u"Cannot read \"%s\": its fields differ from one reading to the next.", file));
    std::int64_t feature = 0;
    RETURN_IF_FAILED(ForEachFeature(*layer, file, [&](OGRFeature& written) {
      ++feature;
      std::erase_if(numbers, [&](int i) {
        if (!written.IsFieldSetAndNotNull(i) || !HasLeadingZero(written.GetFieldAsString(i))) return false;
        text_fields_.push_back({i, feature, written.GetFieldAsString(i)});
        return true;
      });
      return S_OK;
    }));
    std::ranges::sort(text_fields_, {}, &NumbersAsText::field);
    if (text_fields_.empty()) as_written_.reset();
    return S_OK;
  }

  GdalScope scope_;
  std::string turn_table_;
  // Before the readings of the copies, which close first.
  MemoryFolder one_column_copy_;
  MemoryFolder untyped_copy_;  ///< Read without the types file.
  std::string read_path_;
  DelimitedTextNotes delimited_notes_;
  GDALDatasetUniquePtr dataset_;
  GDALDatasetUniquePtr as_written_;
  std::vector<NumbersAsText> text_fields_;
  std::vector<std::optional<FieldType>> sheet_types_;
  std::vector<OdsCellText> sheet_texts_;
  std::vector<int> sheet_times_;
  std::unique_ptr<OGRLayer> names_alone_;
  bool has_types_file_ = false;
};

GeometryType TypeOf(OGRwkbGeometryType type) {
  switch (wkbFlatten(OGR_GT_GetLinear(type))) {
    case wkbPoint:
      return GeometryType::Point;
    case wkbMultiPoint:
      return GeometryType::Multipoint;
    case wkbLineString:
    case wkbMultiLineString:
      return GeometryType::Polyline;
    case wkbPolygon:
    case wkbMultiPolygon:
      return GeometryType::Polygon;
    default:
      return GeometryType::None;
  }
}

void Widen(GeometryDef& def, OGRwkbGeometryType type) {
  const bool more_points = def.type == GeometryType::Point && TypeOf(type) == GeometryType::Multipoint;
  if (def.type == GeometryType::None || more_points) def.type = TypeOf(type);
  def.has_z |= OGR_GT_HasZ(type) != 0;
  def.has_m |= OGR_GT_HasM(type) != 0;
}

FieldType TypeOf(const OGRFieldDefn& field) {
  switch (field.GetType()) {
    case OFTInteger:
      return field.GetSubType() == OFSTNone ? FieldType::Long : FieldType::Short;
    case OFTInteger64:
      return FieldType::Long;  // Until a larger value is seen.
    case OFTReal:
      return field.GetSubType() == OFSTFloat32 ? FieldType::Float : FieldType::Double;
    case OFTDate:
    case OFTDateTime:
      return FieldType::Date;
    case OFTBinary:
      return FieldType::Blob;
    default:
      return FieldType::Text;
  }
}

FieldType TypeToHold(std::int64_t value) {
  if (std::in_range<std::int32_t>(value)) return FieldType::Long;
  return value >= -kLargestExactInteger && value <= kLargestExactInteger ? FieldType::Double : FieldType::Text;
}

FieldDefs AttributeFields(OGRFeatureDefn& layout) {
  FieldDefs fields;
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    const OGRFieldDefn& source = *layout.GetFieldDefn(i);
    const String name = FromUtf8(source.GetNameRef());
    const String unused = UnusedFieldName(fields, name.empty() ? u"Field" : name);
    String alias = FromUtf8(source.GetAlternativeNameRef());
    // A field whose name another takes in another letter case keeps its own as its alias, and a copy tells of it.
    if (alias.empty() && !name.empty() && unused != name) alias = name;
    fields.Add({unused, TypeOf(source), source.GetType() == OFTString ? source.GetWidth() : 0, alias});
  }
  return fields;
}

/// Gives each field of numbers of a dBASE table the width and the decimals that the table gives it, so that the table
/// keeps them when it is written again, as after an append.
void KeepNumberWidths(OGRFeatureDefn& layout, FieldDefs& fields) {
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    const OGRFieldDefn& source = *layout.GetFieldDefn(i);
    const OGRFieldType type = source.GetType();
    const FieldType read = fields[i].type;
    const bool is_number =
        read == FieldType::Short || read == FieldType::Long || read == FieldType::Float || read == FieldType::Double;
    if (!is_number || (type != OFTInteger && type != OFTInteger64 && type != OFTReal)) continue;
    FieldDef& field = fields.Edit(i);
    field.precision = source.GetWidth();
    field.scale = source.GetPrecision();
  }
}

/// Notes each field that the file leaves unnamed, as a GeoJSON property may be, which is read under a name of its own.
void NoteUnnamedFields(OGRFeatureDefn& layout, ReadNotes& notes) {
  const FieldDefs fields = AttributeFields(layout);
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    if (*layout.GetFieldDefn(i)->GetNameRef() == '\0')
      notes.NoteOfFile(Format(u"field %s has no name, and was named %s.", i + 1, fields[i].name));
  }
}

/// Notes each field of booleans, which is read as one of 16-bit integers.
void NoteBooleanFields(OGRFeatureDefn& layout, ReadNotes& notes) {
  const FieldDefs fields = AttributeFields(layout);
  for (int i = 0; i < layout.GetFieldCount(); ++i) {
    if (layout.GetFieldDefn(i)->GetSubType() == OFSTBoolean) notes.NoteOfFile(BooleanFieldNote(fields[i].name));
  }
}

template <class Test>
std::vector<int> FieldsWhere(OGRLayer& layer, Test test) {
  std::vector<int> fields;
  for (int i = 0; i < layer.GetLayerDefn()->GetFieldCount(); ++i) {
    if (test(*layer.GetLayerDefn()->GetFieldDefn(i))) fields.push_back(i);
  }
  return fields;
}

/// The fields of a dBASE table that are of integers by their layout but too wide for 64-bit ones, which GDAL reads as
/// reals.
std::vector<int> IntegerReals(OGRLayer& layer, StringView file) {
  return IsFolderTable(file) ? FieldsWhere(layer, IsDbaseIntegerReal) : std::vector<int>();
}

}  // namespace

// The number by which a message names a row of a file that the object ID `id` reads: a shapefile's or a dBASE table's
// record by its place, counted from 1 as the user counts them, where its object IDs count from 0 as GDAL's do; any
// other's feature by its ID.
std::int64_t RowNumber(StringView file, std::int64_t id) { return IsFolderTable(file) ? id + 1 : id; }

String RowName(StringView file, std::int64_t id) {
  return Format(u"%s %s", IsFolderTable(file) ? u"record" : u"feature", RowNumber(file, id));
}

namespace {

/// The file, or the table of it, as in FILE/TABLE, where it holds several, as a failure to read a row names it.
String TableOfFile(StringView file, GDALDataset& dataset, OGRLayer& layer) {
  return dataset.GetLayerCount() > 1 ? Concat(file, u"/", FromUtf8(layer.GetName())) : String(file);
}

/// A shape of a kind that no field of shapes holds, such as a collection of points, lines and areas, refused where the
/// table would otherwise be read without its shapes.
HRESULT UnheldShapeFailure(StringView file, StringView feature, const OGRGeometry& shape) {
  StringArray members;
  if (OGR_GT_IsSubClassOf(shape.getGeometryType(), wkbGeometryCollection)) {
    for (const OGRGeometry* const member : *shape.toGeometryCollection())
      members.push_back(FromUtf8(member->getGeometryName()));
  }
  const String kind = members.empty() ? FromUtf8(shape.getGeometryName())
                                      : Format(u"%s (%s)", FromUtf8(shape.getGeometryName()), Join(members, u", "));
  return Failure(E_FAIL, Format(u"Cannot read \"%s\": the shape of %s is a %s, and a field of shapes holds "
                                u"points, lines or areas alone, so the table would be read without its shapes. Write "
                                u"each part as a feature of its own, with the parts of each kind in a file of their own.",
                                file, feature, kind));
}

/// Reads the features when the layer alone does not tell the kind of its shapes, or how large its integers are.
/// `table` names the file, or the table of it where it holds several, in a failure.
HRESULT Survey(OGRLayer& layer, StringView file, StringView table, FieldDefs& attributes, GeometryDef& geometry) {
  const std::vector<int> wide_integers =
      FieldsWhere(layer, [](const OGRFieldDefn& field) { return field.GetType() == OFTInteger64; });
  const std::vector<int> integer_reals = IntegerReals(layer, file);
  const bool mixed_shapes = layer.GetGeomType() != wkbNone && geometry.type == GeometryType::None;
  if (!mixed_shapes && wide_integers.empty() && integer_reals.empty()) return S_OK;
  RETURN_IF_FAILED(CheckFolderTableRows(file));

  // Numbered as a reading numbers them: by their IDs where the file keeps them, otherwise counted from 1.
  const bool has_ids = IsFolderTable(file) || HasExtension(file, u"gpkg");
  std::int64_t count = 0;
  return ForEachFeature(layer, table, [&](OGRFeature& feature) {
    ++count;
    const OGRGeometry* const shape = feature.GetGeometryRef();
    if (mixed_shapes && shape && !shape->IsEmpty() && TypeOf(shape->getGeometryType()) == GeometryType::None)
      return UnheldShapeFailure(table, RowName(file, has_ids ? feature.GetFID() : count), *shape);
    if (mixed_shapes && shape) Widen(geometry, shape->getGeometryType());
    for (const int i : wide_integers) {
      attributes.Edit(i).type = std::max(attributes[i].type, TypeToHold(feature.GetFieldAsInteger64(i)));
    }
    // Beyond 2^53 a double may not be the integer that is written, which is then kept as text.
    for (const int i : integer_reals) {
      if (std::fabs(feature.GetFieldAsDouble(i)) > double(kLargestExactInteger))
        attributes.Edit(i).type = FieldType::Text;
    }
    return S_OK;
  });
}

/// Whether a real of the feature lies at 2^53 or beyond, where it may be an integer that a double does not hold.
bool HasRealBeyondExact(const OGRFeature& feature) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() == OFTReal && feature.IsFieldSetAndNotNull(i) &&
        std::fabs(feature.GetFieldAsDouble(i)) >= double(kLargestExactInteger))
      return true;
  }
  return false;
}

/// Whether a real of the feature is 0, which may be a number written below the range of doubles.
bool HasZeroReal(const OGRFeature& feature) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() == OFTReal && feature.IsFieldSetAndNotNull(i) &&
        feature.GetFieldAsDouble(i) == 0)
      return true;
  }
  return false;
}

bool IsDate(const OGRFieldDefn& field) { return field.GetType() == OFTDate || field.GetType() == OFTDateTime; }

// GDAL keeps a date that the calendar has not, as a file may write it, which no date field holds: it is read as none.
// A field of dates that GDAL reads as text, as a sheet's may be, holds them as the file writes them.
Variant DateValue(const OGRFeature& feature, int field) {
  const std::optional<Date> date = IsDate(*feature.GetFieldDefnRef(field))
                                       ? CalendarDate(TimeOf(feature, field))
                                       : ParseIsoDate(FromUtf8(feature.GetFieldAsString(field)));
  return date ? Variant(*date) : Variant::Null();
}

/// Whether the feature holds a time, which GDAL reads in single precision, so that only its text tells whether it is
/// given to a fraction of a millisecond.
bool HasTime(const OGRFeature& feature) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (feature.GetFieldDefnRef(i)->GetType() == OFTDateTime && feature.IsFieldSetAndNotNull(i)) return true;
  }
  return false;
}

bool HasImpossibleDate(const OGRFeature& feature) {
  for (int i = 0; i < feature.GetFieldCount(); ++i) {
    if (IsDate(*feature.GetFieldDefnRef(i)) && feature.IsFieldSetAndNotNull(i) && !CalendarDate(TimeOf(feature, i)))
      return true;
  }
  return false;
}

/// A time as GDAL read it, in the form of ISO 8601, whether the calendar has it or not.
String TimeText(const OGRFeature& feature, int field) {
  const SystemTime time = TimeOf(feature, field);
  String text = Format(u"%04d-%02d-%02d", time.year, time.month, time.day);
  if (feature.GetFieldDefnRef(field)->GetType() == OFTDateTime)
    text += Format(u"T%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

template <class Element>
void Append(nlohmann::json& elements, const Element* values, int count) {
  for (int i = 0; i < count; ++i) elements.push_back(values[i]);
}

// A list as the JSON text of its elements, as GDAL gives it where it keeps a list as text.
String ListText(OGRFeature& feature, int field) {
  nlohmann::json elements = nlohmann::json::array();
  int count = 0;
  switch (feature.GetFieldDefnRef(field)->GetType()) {
    case OFTIntegerList: {
      const int* const values = feature.GetFieldAsIntegerList(field, &count);
      Append(elements, values, count);
      break;
    }
    case OFTInteger64List: {
      const GIntBig* const values = feature.GetFieldAsInteger64List(field, &count);
      Append(elements, values, count);
      break;
    }
    case OFTRealList: {
      const double* const values = feature.GetFieldAsDoubleList(field, &count);
      Append(elements, values, count);
      break;
    }
    default:
      for (const char* const* value = feature.GetFieldAsStringList(field); value && *value; ++value)
        elements.push_back(*value);
  }
  std::string text = "[";
  for (const nlohmann::json& element : elements) text += (text.size() > 1 ? ", " : " ") + element.dump();
  return FromUtf8(text + (elements.empty() ? "]" : " ]"));
}

// GDAL keeps a number beyond the range of a field of single-precision numbers, which no such field holds: it is read as
// none. An infinity is kept as one.
bool IsBeyondFloats(const OGRFeature& feature, int field) {
  const double number = feature.GetFieldAsDouble(field);
  return IsBeyondSinglePrecision(number);
}

// A number nearer 0 than the least single-precision number but not 0 is held as 0 in a field of them.
bool IsBelowFloats(const OGRFeature& feature, int field) {
  const double number = feature.GetFieldAsDouble(field);
  return number != 0 && static_cast<float>(number) == 0;
}

// Any other finite number that a single-precision number is not is held as the nearest one. A file that writes its
// numbers as text, as CSV, gives in a text such as 0.1 the single-precision number as well as the double, and only one
// that gives another number than the shortest text of the nearest single-precision number is rounded; a GeoPackage
// keeps a double.
bool IsRoundedByFloats(const OGRFeature& feature, int field, bool keeps_doubles) {
  const double number = feature.GetFieldAsDouble(field);
  const auto single = static_cast<float>(number);
  if (!std::isfinite(number) || single == number) return false;
  if (keeps_doubles) return true;
  char digits[64];
  const char* const end = std::to_chars(digits, digits + sizeof digits, single).ptr;
  double shortest = 0;
  std::from_chars(digits, end, shortest);
  return shortest != number;
}

// GDAL keeps an integer beyond the 16-bit range in a field of them where a GeoPackage holds one, which no such field
// holds: it is read as none.
bool IsBeyondShorts(const OGRFeature& feature, int field) {
  return !std::in_range<std::int16_t>(feature.GetFieldAsInteger(field));
}

bool IsList(OGRFieldType type) {
  return type == OFTIntegerList || type == OFTInteger64List || type == OFTRealList || type == OFTStringList;
}

Variant ValueOf(OGRFeature& feature, int field, FieldType type) {
  if (!feature.IsFieldSetAndNotNull(field)) return Variant::Null();
  if (IsList(feature.GetFieldDefnRef(field)->GetType())) return ListText(feature, field);
  switch (type) {
    case FieldType::Short:
      return IsBeyondShorts(feature, field) ? Variant::Null() : Variant(std::int32_t{feature.GetFieldAsInteger(field)});
    case FieldType::Long:
      return std::int32_t{feature.GetFieldAsInteger(field)};
    case FieldType::Float:
      // Rounded here, where it is told of by feature, and not by the table that holds it once read.
      return IsBeyondFloats(feature, field) ? Variant::Null()
                                            : Variant(static_cast<float>(feature.GetFieldAsDouble(field)));
    case FieldType::Double:
      return feature.GetFieldAsDouble(field);
    case FieldType::Date:
      return DateValue(feature, field);
    case FieldType::Blob: {
      int size = 0;
      const auto* const bytes = reinterpret_cast<const char*>(feature.GetFieldAsBinary(field, &size));
      return BlobValue(std::string(bytes, bytes + size));
    }
    default:
      return FromUtf8(feature.GetFieldAsString(field));
  }
}

/// Puts the shape in `row`, without the heights or measures that its field does not have, and gives in `left_out` what
/// is said of those, and in `filled` those it lacked of its field's, given as 0; an empty shape is put as none, and
/// `*empty` says so.
HRESULT PutShape(const OGRGeometry* geometry, IRowBuffer& row, String* left_out, String* filled, bool* empty) {
  *empty = geometry && geometry->IsEmpty();
  if (!geometry || *empty) return row.SetGeometry(nullptr);
  const std::unique_ptr<OGRGeometry> linear(geometry->hasCurveGeometry() ? geometry->getLinearGeometry() : nullptr);
  if (linear) geometry = linear.get();

  std::string bytes(geometry->WkbSize(), '\0');
  geometry->exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(bytes.data()), wkbVariantIso);
  std::optional<Shape> shape = FromWkb(bytes);
  if (!shape) return Failure(E_FAIL, u"Its shape is not of one supported kind.");
  RETURN_IF_FAILED(CheckShapeRead(*shape));
  *left_out = LeaveOutDimensions(*shape, row.Fields()[1].geometry);
  *filled = FillInDimensions(*shape, row.Fields()[1].geometry);
  return row.SetShape(std::move(*shape));
}

// The first field of a buffer that holds an attribute, after the object ID and the shape.
std::int32_t FirstAttribute(const FieldDefs& fields) { return fields.Find(FieldType::Geometry) == kNoField ? 1 : 2; }

HRESULT FillRow(OGRFeature& feature, IRowBuffer& row, String* left_out, String* filled, bool* empty_shape) {
  const FieldDefs& fields = row.Fields();
  const std::int32_t first = FirstAttribute(fields);
  if (feature.GetFieldCount() != fields.Count() - first)
    return Failure(E_FAIL, u"The file has changed since it was opened.");
  if (first == 2) RETURN_IF_FAILED(PutShape(feature.GetGeometryRef(), row, left_out, filled, empty_shape));
  for (std::int32_t i = first; i < fields.Count(); ++i) {
    RETURN_IF_FAILED(row.SetValue(i, ValueOf(feature, i - first, fields[i].type)));
  }
  return S_OK;
}

}  // namespace

HRESULT ListLayers(StringView file, std::vector<LayerEntry>* layers) {
  Source source;
  RETURN_IF_FAILED(source.Open(file));
  for (OGRLayer* layer : source.Dataset().GetLayers()) {
    layers->push_back({FromUtf8(layer->GetName()), layer->GetGeomType() != wkbNone});
  }
  return S_OK;
}

HRESULT ReadLayerFields(StringView file, StringView layer_name, FieldDefs* fields) {
  Source source;
  OGRLayer* layer = nullptr;
  RETURN_IF_FAILED(source.OpenLayer(file, layer_name, &layer));
  // Once, as the table is opened, rather than at each reading of its rows, which follow.
  if (IsDelimitedText(file)) RETURN_IF_FAILED(CheckShapeTexts(file, source.ReadPath(), *layer));

  GeometryDef geometry;
  Widen(geometry, layer->GetGeomType());
  *fields = AttributeFields(*layer->GetLayerDefn());
  for (const NumbersAsText& text : source.TextFields()) fields->Edit(text.field).type = FieldType::Text;
  for (std::size_t i = 0; i < source.SheetTypes().size(); ++i) {
    if (source.SheetTypes()[i]) fields->Edit(static_cast<std::int32_t>(i)).type = *source.SheetTypes()[i];
  }
  RETURN_IF_FAILED(Survey(*layer, file, TableOfFile(file, source.Dataset(), *layer), *fields, geometry));
  if (IsFolderTable(file)) KeepNumberWidths(*layer->GetLayerDefn(), *fields);
  if (geometry.type != GeometryType::None) {
    RETURN_IF_FAILED(FromOgrReference(LayerReference(*layer), &geometry.spatial_reference));
    fields->Insert(0, ShapeField(std::move(geometry), UnusedFieldName(*fields, u"Shape")));
  }
  fields->Insert(0, ObjectIdField(UnusedFieldName(*fields, IsFolderTable(file) ? u"FID" : u"ObjectID")));
  return S_OK;
}


class LayerReader final : public FeatureReader {
 public:
  LayerReader(StringView file, StringArray* changed)
      : file_(file),
        notes_(file, changed, u"read", IsFolderTable(file) ? u"Record" : u"Feature"),
        gdal_warnings_(file, changed),
        written_(file),
        dbase_(file) {}

  HRESULT Open(StringView layer_name) {
    RETURN_IF_FAILED(CheckFolderTableRows(file_));
    RETURN_IF_FAILED(source_.OpenLayer(file_, layer_name, &layer_));
    table_ = TableOfFile(file_, source_.Dataset(), *layer_);
    notes_.NameSource(table_);
    gdal_warnings_.NameSource(table_);
    is_dbase_ = IsFolderTable(file_);
    has_ids_ = is_dbase_ || HasExtension(file_, u"gpkg");
    keeps_exact_integers_ = HasExtension(file_, u"gpkg");
    keeps_doubles_ = keeps_exact_integers_;
    if (keeps_exact_integers_) RETURN_IF_FAILED(FindValuesReadOtherwise());
    is_json_ = IsJsonFile(file_);
    is_delimited_ = IsDelimitedText(file_);
    is_text_ = is_json_ || is_delimited_ || is_dbase_;
    may_write_finer_times_ = (is_delimited_ || is_json_) && MayWriteFinerTimes(file_);
    may_write_below_doubles_ = (is_delimited_ || is_json_) && MayWriteBelowDoubles(file_);
    if (source_.HasTypesFile()) {
      types_file_ = TypesFile(file_);
      RETURN_IF_FAILED(MayChangeIntegers(file_, *layer_->GetLayerDefn(), &may_change_integers_));
    }
    if (is_json_) NoteTextsReadOtherwise(file_, notes_);
    if (source_.ReadsNamesAlone()) {
      notes_.NoteOfFile(
          u"the sheet holds no rows below the names of its fields, so their types cannot be told, and "
          u"they are read as text.");
    }
    NoteBrokenFieldNames(*layer_->GetLayerDefn(), notes_);
    NoteUnnamedFields(*layer_->GetLayerDefn(), notes_);
    NoteBooleanFields(*layer_->GetLayerDefn(), notes_);
    if (IsSpreadsheet(file_) || is_delimited_)
      NoteNumbersAsNames(*layer_->GetLayerDefn(), is_delimited_ ? u"line" : u"row", notes_);
    if (is_delimited_) NoteDelimitedText(source_.DelimitedNotes(), *layer_->GetLayerDefn(), notes_);
    if (is_delimited_) NoteCoordinateSystemBeside();
    integer_reals_ = IntegerReals(*layer_, file_);
    for (const NumbersAsText& text : source_.TextFields()) {
      const String name = FromUtf8(layer_->GetLayerDefn()->GetFieldDefn(text.field)->GetNameRef());
      notes_.Note(text.feature, LeadingZeroNote(name, FromUtf8(text.value)));
    }
    layer_->ResetReading();
    if (source_.AsWritten()) source_.AsWritten()->ResetReading();
    return S_OK;
  }

  /// A delimited text keeps no coordinate system, and GDAL reads its shapes in that of a .prj of its name beside it,
  /// which may be another file's, as a shapefile's is, so that is told.
  void NoteCoordinateSystemBeside() {
    const OGRSpatialReference* const reference = LayerReference(*layer_);
    const String prj = Concat(WithoutExtension(file_), u".prj");
    if (!reference || !PathExists(prj)) return;
    const char* const name = reference->GetName();
    notes_.NoteOfFile(
        Format(u"its shapes are read in the coordinate system %s, which \"%s\" beside it gives, as the "
               u"file keeps none of its own.",
               FromUtf8(name ? name : "without a name"), FileName(prj)));
  }

  /// GDAL reads some shapes of a JSON file as none, such as a point whose coordinates are [] or [9], which is told, as
  /// it is where the file is read as a table since it holds no other. The file is looked into for the features whose
  /// shapes it writes once the first is read as none.
  void NoteShapeReadAsNone(const OGRFeature& feature, std::int64_t number, const FieldDefs& fields) {
    if (feature.GetGeometryRef()) return;
    if (!written_shapes_) {
      std::string bytes;
      written_shapes_ = SUCCEEDED(ReadFile(file_, &bytes)) ? FeaturesWithShapes(bytes) : std::set<std::int64_t>();
    }
    if (!written_shapes_->contains(number)) return;
    const String shape = FirstAttribute(fields) == 2 ? Format(u"the shape of \"%s\"", fields[1].name) : u"its shape";
    notes_.Note(number, Concat(shape, u" is written without coordinates that can be read, and was read as none."));
  }

  /// The file, or the table of it where it holds several, as a failure to read a row names it.
  const String& Table() const { return table_; }

  HRESULT Next(IRowBuffer& row, ObjectId* id) override {
    CPLErrorReset();
    const OGRFeatureUniquePtr feature = NextFeature();
    if (ReadIsCancelled()) return CancelledRead();
    if (GdalHasFailed()) return GdalFailure(u"read", table_);
    if (!feature) return S_FALSE;
    const std::int64_t object_id = has_ids_ ? feature->GetFID() : ++count_;
    const std::int64_t number = RowNumber(file_, object_id);
    String left_out;
    String filled;
    bool empty_shape = false;
    HRESULT result = std::in_range<ObjectId>(object_id) ? FillRow(*feature, row, &left_out, &filled, &empty_shape)
                                                        : Failure(E_FAIL, u"Its ID is too large.");
    if (SUCCEEDED(result) && !left_out.empty()) notes_.Note(number, left_out);
    if (SUCCEEDED(result) && empty_shape) notes_.NoteEmptyShape(number, row.Fields()[1].name);
    if (SUCCEEDED(result) && !filled.empty()) notes_.NoteFilledShape(number, row.Fields()[1].name, filled);
    if (SUCCEEDED(result) && is_json_ && !empty_shape) NoteShapeReadAsNone(*feature, number, row.Fields());
    if (SUCCEEDED(result) && !source_.SheetTexts().empty()) result = KeepSheetTexts(*feature, row);
    if (SUCCEEDED(result) && !source_.SheetTimes().empty()) result = ReadSheetTimes(*feature, row);
    if (SUCCEEDED(result) && is_delimited_) result = ReadAsWritten(*feature, row);
    if (SUCCEEDED(result) && untyped_) result = KeepAsWritten(*feature, row);
    if (SUCCEEDED(result) && untyped_ && types_file_.empty()) result = KeepIntegerTextsAsWritten(*feature, row);
    if (SUCCEEDED(result) && is_json_) result = KeepJsonNumbersAsWritten(*feature, number, row);
    if (SUCCEEDED(result) && is_delimited_) result = KeepLineBreaks(row);
    if (SUCCEEDED(result) && is_delimited_) result = KeepEmptyTexts(row);
    if (SUCCEEDED(result) && untyped_ && !types_file_.empty())
      NoteValuesOfOtherTypes(*feature, *untyped_, types_file_, number, notes_);
    if (SUCCEEDED(result) && !integer_reals_.empty())
      KeepDbaseValuesAsWritten(*feature, number, FirstAttribute(row.Fields()), integer_reals_, dbase_, row, notes_);
    if (SUCCEEDED(result) && is_dbase_)
      NoteChangedDbaseNumbers(*feature, number, FirstAttribute(row.Fields()), row.Fields(), dbase_, notes_);
    if (SUCCEEDED(result) && is_dbase_) {
      NoteCutDbaseTexts(*feature, number, dbase_, notes_);
      NoteMalformedDbaseDates(*feature, number, FirstAttribute(row.Fields()), dbase_, row, notes_);
      KeepDbaseLeadingBlanks(*feature, number, FirstAttribute(row.Fields()), dbase_, row);
    }
    if (SUCCEEDED(result) && !keeps_exact_integers_) {
      // A field whose integer beyond the 64-bit range is told of needs no word on those beyond 2^53.
      for (const int told : KeepClampedIntegers(
               *feature, number, FirstAttribute(row.Fields()), is_json_ ? &written_ : nullptr,
               [&](int field) { return WrittenInFile(number, field); }, row, notes_))
        told_inexact_.insert(told);
    }
    // A dBASE table's numbers are told of above, where "inf" is no number written.
    if (SUCCEEDED(result) && is_text_ && !is_dbase_) NoteInfiniteReals(*feature, number, is_json_ ? &written_ : nullptr, notes_);
    if (SUCCEEDED(result) && may_write_below_doubles_) {
      const WrittenValue written = [&](int field) {
        return is_json_ ? std::string(written_.Find(number, feature->GetFieldDefnRef(field)->GetNameRef()))
                        : WrittenInFile(number, field);
      };
      NoteRealsBelowDoubles(*feature, number, written, notes_);
    }
    if (SUCCEEDED(result)) NoteInexactIntegers(*feature, number, row);
    // A types file that makes a field one of reals gives its values as reals, which are read to the nearest double.
    if (SUCCEEDED(result) && (is_json_ || (is_delimited_ && types_file_.empty())))
      NoteRoundedIntegers(*feature, number);
    if (SUCCEEDED(result)) NoteBrokenTexts(*feature, number, notes_);
    // An .xlsx holds a time as a fraction of a day, which GDAL reads to some microseconds, and tens of them in late
    // years, where other files write its digits.
    if (SUCCEEDED(result)) {
      const WrittenValue written = [&](int field) { return WrittenTime(number, field); };
      for (const auto& [field, time] :
           NoteChangedTimes(*feature, number, !HasExtension(file_, u"xlsx"), &written, notes_))
        if (SUCCEEDED(result)) result = row.SetValue(FirstAttribute(row.Fields()) + field, time);
    }
    if (SUCCEEDED(result)) NoteImpossibleDates(*feature, number);
    if (SUCCEEDED(result) && !stored_values_.empty()) KeepStoredValues(*feature, number, row);
    if (SUCCEEDED(result)) NoteUnfitNumbers(*feature, number, row.Fields());
    if (SUCCEEDED(result)) return Return(id, static_cast<ObjectId>(object_id));
    return Failure(result,
                   Format(u"Cannot read %s of \"%s\". %s", RowName(file_, object_id), table_, DescribeFailure(result)));
  }

  /// SQLite keeps a value of any kind in any column of a GeoPackage, and GDAL reads a real or a text in a column of
  /// integers as the integer that it cuts it to, or 0, an integer beyond 32 bits in a column of 32-bit ones cut to
  /// fit, a text in a column of reals as 0, and a text with a NUL character as far as that, without a word. Keeps the
  /// values of those columns as they are stored, for each feature where one may be such.
  HRESULT FindValuesReadOtherwise() {
    const OGRFeatureDefn& layout = *layer_->GetLayerDefn();
    std::string columns, conditions;
    for (int i = 0; i < layout.GetFieldCount(); ++i) {
      const OGRFieldDefn& field = *layout.GetFieldDefn(i);
      const std::string column = QuotedName(field.GetNameRef());
      std::string condition;
      if (field.GetType() == OFTInteger || field.GetType() == OFTInteger64)
        condition = "typeof(" + column + ") IN ('real', 'text', 'blob')";
      if (field.GetType() == OFTInteger && field.GetSubType() == OFSTNone)
        condition += " OR " + column + " NOT BETWEEN -2147483648 AND 2147483647";
      if (field.GetType() == OFTReal) condition = "typeof(" + column + ") IN ('text', 'blob')";
      if (field.GetType() == OFTString)
        condition = "typeof(" + column + ") IN ('text', 'blob') AND instr(CAST(" + column + " AS BLOB), x'00') > 0";
      // GDAL reads the seconds of a time in single precision, which cannot tell whether they are given to a fraction
      // of a millisecond.
      if (field.GetType() == OFTDateTime || field.GetType() == OFTDate)
        condition = "typeof(" + column + ") = 'text' AND " + column + " GLOB '*[.][0-9][0-9][0-9][0-9]*'";
      if (condition.empty()) continue;
      stored_fields_.push_back(i);
      columns += ", " + column;
      conditions += (conditions.empty() ? "(" : " OR (") + condition + ")";
    }
    const char* const id_column = layer_->GetFIDColumn();
    if (conditions.empty() || !id_column || !*id_column) return S_OK;
    // Where SQLite cannot answer, as for a table that GDAL reads in a way of its own, the values are as GDAL reads them.
    Connection database;
    HRESULT found = database.Open(file_, false, true);
    if (SUCCEEDED(found)) {
      found = database.ForEach(
          [&](const Statement& row) {
            std::vector<StoredValue>& values = stored_values_[row.Integer(0)];
            for (int k = 1; k <= std::ssize(stored_fields_); ++k) {
              values.push_back({row.IsNull(k)      ? Variant::Null()
                                : row.IsInteger(k) ? Variant(row.Integer(k))
                                : row.IsReal(k)    ? Variant(row.Real(k))
                                                   : Variant(row.Text(k)),
                                row.Text(k)});
            }
          },
          "SELECT " + QuotedName(id_column) + columns + " FROM " + QuotedName(layer_->GetName()) +
              " WHERE " + conditions);
    }
    if (found == E_ABORT) return found;
    if (FAILED(found)) {
      ClearErrorInfo();
      stored_values_.clear();
    }
    return S_OK;
  }

  /// Puts into `row` the values of the feature that GDAL may have read otherwise than they are stored, as the reading
  /// of a GeoPackage without GDAL reads them, and notes each that is no number its field holds, which is read as none.
  void KeepStoredValues(const OGRFeature& feature, std::int64_t id, IRowBuffer& row) {
    const auto found = stored_values_.find(id);
    if (found == stored_values_.end()) return;
    const std::int32_t first = FirstAttribute(row.Fields());
    for (std::size_t k = 0; k < stored_fields_.size(); ++k) {
      const auto& [stored, text] = found->second[k];
      if (stored.IsNull()) continue;
      const int field = stored_fields_[k];
      const FieldType type = row.Fields()[first + field].type;
      // A time is read as its text gives it as its changes are told.
      if (type == FieldType::Date) continue;
      // As SQLite gives a number as text, as in 1.0e+300, and as a message quotes it, as in 1e+300.
      const String written = stored.Type() == VT_R8 ? ToString(*stored.ToDouble()) : text;
      const Variant value = type == FieldType::Text ? Variant(text) : StoredNumberAs(stored, type);
      row.SetValue(first + field, value);
      const OGRFieldDefn& read = *feature.GetFieldDefnRef(field);
      if (value.IsNull())
        notes_.Note(id, UnfitNumberNote(FromUtf8(read.GetNameRef()), written, type, read.GetType() == OFTInteger64));
    }
  }

  /// The next feature of the layer, of which GDAL tells the changes that it made.
  OGRFeatureUniquePtr NextFeature() {
    const GdalWarnings::Listening listening(gdal_warnings_);
    return OGRFeatureUniquePtr(layer_->GetNextFeature());
  }

  /// Reads the feature of the delimited text without types that is in step with this one, where that reading is open,
  /// or where this feature is the first to need it, which then opens it: one with an integer that GDAL clamped or a
  /// date that is no date, told of as written, and under a types file, one with a value that GDAL read as none, or in a
  /// file where it may have changed an integer, and without one, one with a real beyond 2^53, which may be an integer
  /// rounded, or one in a field of integers that `row` holds as text.
  HRESULT ReadAsWritten(const OGRFeature& feature, const IRowBuffer& row) {
    if (!source_.AsWritten()) {
      const bool typed = !types_file_.empty();
      const bool changed = may_change_integers_ || HasEmptyTypedValue(feature);
      if (!HasClampedInteger(feature) && !HasImpossibleDate(feature) && !(typed && changed) &&
          !(may_write_finer_times_ && HasTime(feature)) && !(!typed && HasRealBeyondExact(feature)) &&
          !(!typed && HoldsIntegersAsText(feature, row)) && !(may_write_below_doubles_ && HasZeroReal(feature)))
        return S_OK;
      RETURN_IF_FAILED(source_.OpenAsWritten(file_));
      for (std::int64_t skipped = 1; skipped < count_; ++skipped)
        static_cast<void>(OGRFeatureUniquePtr(source_.AsWritten()->GetNextFeature()));
    }
    untyped_.reset(source_.AsWritten()->GetNextFeature());
    if (GdalHasFailed()) return GdalFailure(u"read", table_);
    return untyped_ ? S_OK : Failure(E_FAIL, u"The file has changed since it was opened.");
  }

  /// Puts the texts of the feature's cells that GDAL read otherwise than the sheet gives them as the sheet gives them.
  HRESULT KeepSheetTexts(const OGRFeature& feature, IRowBuffer& row) {
    const std::vector<OdsCellText>& texts = source_.SheetTexts();
    const std::int32_t first = FirstAttribute(row.Fields());
    for (; next_sheet_text_ < texts.size() && texts[next_sheet_text_].row < feature.GetFID(); ++next_sheet_text_) {
    }
    for (; next_sheet_text_ < texts.size() && texts[next_sheet_text_].row == feature.GetFID(); ++next_sheet_text_) {
      const OdsCellText& text = texts[next_sheet_text_];
      const int field = static_cast<int>(text.column);
      if (field >= feature.GetFieldCount() || row.Fields()[first + field].type != FieldType::Text) continue;
      if (!text.formula && (!feature.IsFieldSetAndNotNull(field) || text.read != feature.GetFieldAsString(field)))
        continue;
      RETURN_IF_FAILED(row.SetValue(first + field, FromUtf8(text.written)));
    }
    return S_OK;
  }

  /// Puts each time of day of the feature that GDAL read as the file writes it, such as PT13H45M30S, as GDAL reads
  /// those of a column that it reads as times, such as 13:45:30.
  HRESULT ReadSheetTimes(const OGRFeature& feature, IRowBuffer& row) {
    const std::int32_t first = FirstAttribute(row.Fields());
    for (const int field : source_.SheetTimes()) {
      if (!feature.IsFieldSetAndNotNull(field)) continue;
      int hour = 0, minute = 0;
      float second = 0;
      char end = 0;
      if (std::sscanf(feature.GetFieldAsString(field), "PT%dH%dM%f%c", &hour, &minute, &second, &end) != 4 ||
          end != 'S' || hour < 0 || hour > 23)
        continue;
      // In GDAL's words of a time, with milliseconds where there are any.
      char time[32];
      if (second == std::floor(second))
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", hour, minute, static_cast<int>(second));
      else
        std::snprintf(time, sizeof time, "%02d:%02d:%06.3f", hour, minute, second);
      RETURN_IF_FAILED(row.SetValue(first + field, FromUtf8(time)));
    }
    return S_OK;
  }

  /// Puts the values of the text fields as the file writes them, from the reading of it without types. What GDAL made
  /// of them as numbers is told of no more.
  HRESULT KeepAsWritten(OGRFeature& feature, IRowBuffer& row) {
    const OGRFeature* const written = untyped_.get();
    const std::int32_t first = FirstAttribute(row.Fields());
    for (const NumbersAsText& text : source_.TextFields()) {
      // An empty value, which is no number, stays null as it was read.
      if (!feature.IsFieldSetAndNotNull(text.field)) continue;
      feature.UnsetField(text.field);
      RETURN_IF_FAILED(row.SetValue(first + text.field, FromUtf8(written->GetFieldAsString(text.field))));
    }
    return S_OK;
  }

  /// Whether `row` holds as text a field of the feature that GDAL reads as integers, as one with an integer beyond 2^53.
  static bool HoldsIntegersAsText(const OGRFeature& feature, const IRowBuffer& row) {
    const std::int32_t first = FirstAttribute(row.Fields());
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
      if (feature.GetFieldDefnRef(i)->GetType() == OFTInteger64 && row.Fields()[first + i].type == FieldType::Text)
        return true;
    }
    return false;
  }

  /// Puts into `row` the values of the fields of integers that it holds as text as the file writes them, from the
  /// reading of it without types, as a text keeps what is written: GDAL writes the integer that it read, so that -0,
  /// +5 and " 5" became 0, 5 and 5.
  HRESULT KeepIntegerTextsAsWritten(const OGRFeature& feature, IRowBuffer& row) {
    const std::int32_t first = FirstAttribute(row.Fields());
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
      if (feature.GetFieldDefnRef(i)->GetType() != OFTInteger64 || !feature.IsFieldSetAndNotNull(i)) continue;
      if (row.Fields()[first + i].type != FieldType::Text) continue;
      RETURN_IF_FAILED(row.SetValue(first + i, FromUtf8(untyped_->GetFieldAsString(i))));
    }
    return S_OK;
  }

  /// Whether `row` holds field `i` of the feature as text where a JSON file may write numbers in it: a field of
  /// integers, as where one lies beyond 2^53, or of texts, as GDAL makes one that holds both texts and numbers.
  static bool MayHoldJsonNumbers(const OGRFeature& feature, int i, const IRowBuffer& row) {
    if (row.Fields()[FirstAttribute(row.Fields()) + i].type != FieldType::Text) return false;
    const OGRFieldType type = feature.GetFieldDefnRef(i)->GetType();
    return type == OFTInteger64 || type == OFTString;
  }

  /// Whether the value of field `i` of the feature, one of those, may be a number that GDAL gives otherwise than the
  /// file writes it: any integer, and a text that reads as a number.
  static bool MayBeJsonNumber(const OGRFeature& feature, int i) {
    if (feature.GetFieldDefnRef(i)->GetType() == OFTInteger64) return true;
    const std::string_view text = feature.GetFieldAsString(i);
    return !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9') || text == "NaN" ||
                             text == "Infinity");
  }

  /// Puts into `row` each number of the feature that it holds as text as the JSON file writes it, as a text keeps what
  /// is written: GDAL gives the number that it read, so that -0, 1.50, 1e3 and 0.12345678901234567890 became 0, 1.5,
  /// 1000.0 and 0.12345678901234568. Reads the file where a feature first may hold one.
  HRESULT KeepJsonNumbersAsWritten(const OGRFeature& feature, std::int64_t id, IRowBuffer& row) {
    const std::int32_t first = FirstAttribute(row.Fields());
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
      if (!feature.IsFieldSetAndNotNull(i) || !MayHoldJsonNumbers(feature, i, row) || !MayBeJsonNumber(feature, i))
        continue;
      if (!written_numbers_) {
        std::set<std::string, std::less<>> names;
        for (int k = 0; k < feature.GetFieldCount(); ++k) {
          if (MayHoldJsonNumbers(feature, k, row)) names.insert(feature.GetFieldDefnRef(k)->GetNameRef());
        }
        written_numbers_.emplace(file_, std::move(names));
      }
      const std::string_view written = written_numbers_->Find(id, feature.GetFieldDefnRef(i)->GetNameRef());
      if (!written.empty()) RETURN_IF_FAILED(row.SetValue(first + i, FromUtf8(written)));
    }
    return S_OK;
  }

  /// Puts into `row` each quoted value of the record last read that writes a line break otherwise than as an LF, as the
  /// file writes it, where GDAL read it as text, which it joins by LFs; notes it where the row holds another text than
  /// the one that GDAL would read, and so cannot be told apart.
  HRESULT KeepLineBreaks(IRowBuffer& row) {
    const std::vector<WrittenLineBreaks>& values = source_.DelimitedNotes().line_breaks;
    const std::int32_t first = FirstAttribute(row.Fields());
    for (; next_line_breaks_ < values.size() && values[next_line_breaks_].record <= count_; ++next_line_breaks_) {
      const WrittenLineBreaks& value = values[next_line_breaks_];
      const int field = FieldOfColumn(value.column);
      if (value.record < count_ || field < 0 || first + field >= row.Fields().Count()) continue;
      if (row.Fields()[first + field].type != FieldType::Text) continue;
      if (row.Text(first + field) == FromUtf8(value.read)) {
        RETURN_IF_FAILED(row.SetValue(first + field, FromUtf8(value.written)));
        continue;
      }
      notes_.Note(count_, Format(u"the value of \"%s\" holds a line break written otherwise than as an LF, such as a "
                                 u"CR LF, which was read as an LF.",
                                 FromUtf8(layer_->GetLayerDefn()->GetFieldDefn(field)->GetNameRef())));
    }
    return S_OK;
  }

  /// Puts an empty text into `row` for each value of the record last read that is written as "", which GDAL reads as
  /// none, as it reads an empty value, in a field of texts.
  HRESULT KeepEmptyTexts(IRowBuffer& row) {
    const std::vector<QuotedEmptyText>& values = source_.DelimitedNotes().empty_texts;
    const std::int32_t first = FirstAttribute(row.Fields());
    for (; next_empty_text_ < values.size() && values[next_empty_text_].record <= count_; ++next_empty_text_) {
      const QuotedEmptyText& value = values[next_empty_text_];
      const int field = FieldOfColumn(value.column);
      if (value.record < count_ || field < 0 || first + field >= row.Fields().Count()) continue;
      if (row.Fields()[first + field].type == FieldType::Text && row.IsNull(first + field))
        RETURN_IF_FAILED(row.SetValue(first + field, String()));
    }
    return S_OK;
  }

  /// The field that GDAL reads from a column of a delimited text: the one in its place where there is a field for each
  /// column, else the one of its name as GDAL gives it; -1 where there is none, as for a column of shapes.
  int FieldOfColumn(std::size_t column) const {
    const OGRFeatureDefn& layout = *layer_->GetLayerDefn();
    const StringArray& header = source_.DelimitedNotes().header;
    if (column >= header.size()) return -1;
    if (std::cmp_equal(layout.GetFieldCount(), header.size())) return static_cast<int>(column);
    const String name(Trim(header[column]));
    return layout.GetFieldIndex(name.empty() ? ("field_" + std::to_string(column + 1)).c_str() : ToUtf8(name).c_str());
  }

  /// Notes each date of the feature that the calendar has not, which is read as none, as the file writes it where that
  /// is known.
  void NoteImpossibleDates(const OGRFeature& feature, std::int64_t id) {
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
      const OGRFieldDefn& field = *feature.GetFieldDefnRef(i);
      if (!IsDate(field) || !feature.IsFieldSetAndNotNull(i) || CalendarDate(TimeOf(feature, i))) continue;
      const std::string written = WrittenInFile(id, i);
      notes_.Note(id, Format(u"the value of \"%s\", \"%s\", is not a date, and was read as none.",
                             FromUtf8(field.GetNameRef()), written.empty() ? TimeText(feature, i) : FromUtf8(written)));
    }
  }

  /// Notes each number of the feature that is beyond the range of its field of 16-bit integers or of single-precision
  /// numbers, which is read as none, each so near 0 that a field of the latter holds it as 0, and each that it rounds.
  void NoteUnfitNumbers(const OGRFeature& feature, std::int64_t id, const FieldDefs& fields) {
    const std::int32_t first = FirstAttribute(fields);
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
      const FieldType type = fields[first + i].type;
      if ((type != FieldType::Float && type != FieldType::Short) || !feature.IsFieldSetAndNotNull(i)) continue;
      const bool beyond = type == FieldType::Short ? IsBeyondShorts(feature, i) : IsBeyondFloats(feature, i);
      const bool below = !beyond && type == FieldType::Float && IsBelowFloats(feature, i);
      const bool rounded =
          !beyond && !below && type == FieldType::Float && IsRoundedByFloats(feature, i, keeps_doubles_);
      if (!beyond && !below && !rounded) continue;
      const std::string written = WrittenInFile(id, i);
      const String name = FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef());
      const String value = !written.empty()           ? FromUtf8(written)
                           : type == FieldType::Short ? ToString(std::int64_t{feature.GetFieldAsInteger(i)})
                                                      : ToString(feature.GetFieldAsDouble(i));
      notes_.Note(id, beyond  ? UnfitNumberNote(name, value, type)
                      : below ? NearZeroNote(name, value)
                              : RoundedFloatNote(name, value, static_cast<float>(feature.GetFieldAsDouble(i))));
    }
  }

  /// Notes, once for each field, the first integer beyond 2^53 of a field of integers that is read as text for it,
  /// since a double-precision number may not be that integer. One beyond the 64-bit range is told of as such.
  void NoteInexactIntegers(const OGRFeature& feature, std::int64_t id, const IRowBuffer& row) {
    const std::int32_t first = FirstAttribute(row.Fields());
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
      if (feature.GetFieldDefnRef(i)->GetType() != OFTInteger64 || !feature.IsFieldSetAndNotNull(i)) continue;
      if (row.Fields()[first + i].type != FieldType::Text || told_inexact_.contains(i)) continue;
      const std::int64_t value = feature.GetFieldAsInteger64(i);
      if (value >= -kLargestExactInteger && value <= kLargestExactInteger) continue;
      told_inexact_.insert(i);
      notes_.Note(id, InexactIntegerNote(FromUtf8(feature.GetFieldDefnRef(i)->GetNameRef()), value));
    }
  }

  /// Notes each integer beyond 2^53 that a JSON file or a delimited text writes in a field of reals, as a field that
  /// also holds reals is, whose double is another integer.
  void NoteRoundedIntegers(const OGRFeature& feature, std::int64_t id) {
    for (int i = 0; i < feature.GetFieldCount(); ++i) {
      const OGRFieldDefn& field = *feature.GetFieldDefnRef(i);
      if (field.GetType() != OFTReal || !feature.IsFieldSetAndNotNull(i)) continue;
      // The nearest double to an integer just beyond 2^53 may be 2^53 itself.
      if (!(std::fabs(feature.GetFieldAsDouble(i)) >= double(kLargestExactInteger))) continue;
      std::string written =
          is_json_ ? std::string(written_.FindBeyondExact(id, field.GetNameRef())) : WrittenInFile(id, i);
      if (!IsIntegerBeyondExact(written)) continue;
      written.erase(0, written.find_first_not_of(" \t+"));
      written.erase(written.find_last_not_of(" \t") + 1);
      char digits[400];
      std::snprintf(digits, sizeof digits, "%.0f", std::strtod(written.c_str(), nullptr));
      if (written == digits) continue;
      notes_.Note(id, RoundedIntegerNote(FromUtf8(field.GetNameRef()), FromUtf8(written), FromUtf8(digits)));
    }
  }

  /// The value of a field of the feature last read as the file writes it, where a reading without types or the
  /// dBASE table gives it, else empty.
  std::string WrittenInFile(std::int64_t number, int field) {
    if (untyped_) {
      // The types file may make a field the shape, so the fields of the two readings are matched by name.
      const char* const name = layer_->GetLayerDefn()->GetFieldDefn(field)->GetNameRef();
      const int same = types_file_.empty() ? field : untyped_->GetFieldIndex(name);
      return same < 0 ? std::string() : untyped_->GetFieldAsString(same);
    }
    return IsFolderTable(file_) ? dbase_.Find(number, field) : std::string();
  }

  /// The text of a time of the feature last read as the file writes it, where it is known, else empty; a JSON file's
  /// and a GeoPackage's are known where they give the time to a fraction of a millisecond.
  std::string WrittenTime(std::int64_t number, int field) {
    if (is_json_ && !may_write_finer_times_) return {};
    if (is_json_) return std::string(written_.Find(number, layer_->GetLayerDefn()->GetFieldDefn(field)->GetNameRef()));
    if (!keeps_exact_integers_) return WrittenInFile(number, field);
    const auto found = stored_values_.find(number);
    const auto stored = std::ranges::find(stored_fields_, field);
    if (found == stored_values_.end() || stored == stored_fields_.end()) return {};
    return ToUtf8(found->second[static_cast<std::size_t>(stored - stored_fields_.begin())].text);
  }

  HRESULT Count(std::int64_t* count) override {
    CPLErrorReset();
    const GIntBig counted = layer_->GetFeatureCount(TRUE);
    if (ReadIsCancelled()) return CancelledRead();
    if (GdalHasFailed() || counted < 0) return GdalFailure(u"read", table_);
    return Return(count, std::int64_t{counted});
  }

 private:
  Source source_;
  const String file_;
  String table_;
  ReadNotes notes_;
  GdalWarnings gdal_warnings_;
  WrittenIntegers written_;
  std::optional<WrittenNumbers> written_numbers_;  ///< Where a number that a row holds as text has been met.
  WrittenDbaseValues dbase_;
  std::vector<int> integer_reals_;
  // The fields of integers read as text whose first integer beyond 2^53 has been told of.
  std::set<int> told_inexact_;
  OGRLayer* layer_ = nullptr;
  // Where a format has no IDs of its own, those that GDAL makes up may start anywhere.
  bool has_ids_ = false;
  // SQLite keeps each 64-bit integer as it is, so one at an end of the range is no integer that GDAL clamped.
  bool keeps_exact_integers_ = false;
  // SQLite keeps each real as a double, even in a column of single-precision numbers.
  bool keeps_doubles_ = false;
  // The fields of a GeoPackage that GDAL may read otherwise than they are stored, and their stored values, by feature,
  // where one may be such.
  struct StoredValue {
    Variant value;
    String text;
  };
  std::vector<int> stored_fields_;
  std::map<std::int64_t, std::vector<StoredValue>> stored_values_;
  bool is_json_ = false;
  // The features of a JSON file that write a shape, once one of them is read without one.
  std::optional<std::set<std::int64_t>> written_shapes_;
  bool is_delimited_ = false;
  // Whether a delimited text or a JSON file may give a time to a fraction of a millisecond, which its text alone tells.
  bool may_write_finer_times_ = false;
  bool may_write_below_doubles_ = false;  ///< The file may write a real that is read as 0.
  bool is_dbase_ = false;
  // The feature of the reading without types that is in step with the last one read, where there is that reading.
  OGRFeatureUniquePtr untyped_;
  // Infinity cannot be written in a text file, nor in a dBASE table, whose numbers are texts, so a real read as
  // infinite lay beyond the range of doubles.
  bool is_text_ = false;
  // The file beside a delimited text that gives the types of its fields, where there is one.
  String types_file_;
  // Whether an integer of a field that it gives a type may not fit that type, which each feature is then checked for.
  bool may_change_integers_ = false;
  std::int64_t count_ = 0;
  // The first of the delimited text's values with line breaks that is not yet put into a row.
  std::size_t next_line_breaks_ = 0;
  std::size_t next_empty_text_ = 0;
  std::size_t next_sheet_text_ = 0;  ///< The first of the texts of an .ods's cells that is not yet put into a row.
};

HRESULT OpenFeatureReader(StringView file, StringView layer, StringArray* changed,
                          std::unique_ptr<FeatureReader>* reader) {
  auto opened = std::make_unique<LayerReader>(file, changed);
  RETURN_IF_FAILED(opened->Open(layer));
  *reader = std::move(opened);
  return S_OK;
}

HRESULT ReadLayerRows(StringView file, StringView layer_name, const FieldDefs& fields,
                      const std::function<HRESULT(const IRowBuffer&, ObjectId)>& take, StringArray* changed) {
  const auto reader = std::make_unique<LayerReader>(file, changed);
  RETURN_IF_FAILED(reader->Open(layer_name));
  const ComPtr<IRowBuffer> row = MakeRowBuffer(fields);
  for (;;) {
    ObjectId id = 0;
    const HRESULT read = reader->Next(*row, &id);
    if (read != S_OK) return FAILED(read) ? read : S_OK;
    if (const HRESULT taken = take(*row, id); FAILED(taken)) {
      return Failure(taken, Format(u"Cannot read %s of \"%s\". %s", RowName(file, id), reader->Table(),
                                   DescribeFailure(taken)));
    }
  }
}

}  // namespace trellion::gdb
