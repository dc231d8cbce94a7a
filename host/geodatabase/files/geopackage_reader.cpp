#include "host/geodatabase/files/geopackage_reader.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/geodatabase/field_values.h"
#include "host/geodatabase/files/read_notes.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/rows.h"
#include "host/geodatabase/sqlite.h"
#include "platform/date.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::int64_t kLargestExactInteger = std::int64_t{1} << 53;

struct ColumnType {
  StringView declared;
  FieldType type;
  /// Integers of any size, whose values tell which field can hold them.
  bool is_wide = false;
};

// As GDAL reads a GeoPackage's columns.
constexpr ColumnType kColumnTypes[] = {
    {u"BLOB", FieldType::Blob},      {u"BOOLEAN", FieldType::Short},   {u"DATE", FieldType::Date},
    {u"DATETIME", FieldType::Date},  {u"DOUBLE", FieldType::Double},   {u"FLOAT", FieldType::Float},
    {u"INT", FieldType::Long, true}, {u"INTEGER", FieldType::Long, true}, {u"MEDIUMINT", FieldType::Long},
    {u"REAL", FieldType::Double},    {u"SMALLINT", FieldType::Short},  {u"TEXT", FieldType::Text},
    {u"TINYINT", FieldType::Short},
};

constexpr struct {
  StringView name;
  GeometryType type;
} kGeometryTypes[] = {
    {u"POINT", GeometryType::Point},        {u"MULTIPOINT", GeometryType::Multipoint},
    {u"LINESTRING", GeometryType::Polyline}, {u"MULTILINESTRING", GeometryType::Polyline},
    {u"POLYGON", GeometryType::Polygon},    {u"MULTIPOLYGON", GeometryType::Polygon},
};

FieldType TypeToHold(std::int64_t value) {
  if (std::in_range<std::int32_t>(value)) return FieldType::Long;
  return value >= -kLargestExactInteger && value <= kLargestExactInteger ? FieldType::Double : FieldType::Text;
}

/// A GeoPackage's one table, and how it reads, or nothing when it is not plain.
struct PlainTable {
  String name;
  bool has_shapes = false;
  String id_column;
  String shape_column;
  GeometryDef geometry;
  std::vector<String> columns;  ///< Those of the attributes, in order.
  std::vector<bool> is_wide;
  FieldDefs attributes;
  StringArray booleans;  ///< The attributes declared BOOLEAN, which are read as 16-bit integers.
};

/// The row of a declared type, such as TEXT(10), and the width that it gives.
std::optional<std::pair<ColumnType, std::int32_t>> TypeOf(StringView declared) {
  std::int32_t width = 0;
  if (const std::size_t open = declared.find(u'('); open != StringView::npos && declared.ends_with(u')')) {
    const std::optional<std::int32_t> size = Variant(declared.substr(open + 1, declared.size() - open - 2)).ToInt32();
    if (!size || *size < 0) return std::nullopt;
    width = *size;
    declared = declared.substr(0, open);
  }
  for (const ColumnType& row : kColumnTypes) {
    if (!EqualsIgnoringCase(row.declared, declared)) continue;
    if (width && row.type != FieldType::Text && row.type != FieldType::Blob) return std::nullopt;
    return std::pair(row, row.type == FieldType::Text ? width : 0);
  }
  return std::nullopt;
}

class PlainGeoPackage {
 public:
  /// S_FALSE unless the file is a plain GeoPackage with a table of that name, or with any table for an empty name.
  HRESULT Open(StringView file, StringView layer) {
    if (!HasExtension(file, u"gpkg") || FAILED(database_.Open(file, false, true))) return S_FALSE;
    const HRESULT read = Survey();
    ClearErrorInfo();
    if (read != S_OK) return S_FALSE;
    return layer.empty() || EqualsIgnoringCase(layer, table_.name) ? S_OK : S_FALSE;
  }

  const PlainTable& Table() const { return table_; }
  Connection& Database() { return database_; }

 private:
  HRESULT Survey() {
    std::int32_t vector_tables = 0;
    std::int32_t others = 0;
    RETURN_IF_FAILED(database_.ForEach(
        [&](const Statement& row) {
          const String kind = row.Text(1);
          if (kind != u"features" && kind != u"attributes") return void(++others);
          ++vector_tables;
          table_.name = row.Text(0);
          table_.has_shapes = kind == u"features";
        },
        "SELECT table_name, data_type FROM gpkg_contents"));
    if (vector_tables != 1 || others != 0 || !HasOnlyIndexes()) return S_FALSE;
    if (const HRESULT shapes = table_.has_shapes ? ReadGeometryColumn() : S_OK; shapes != S_OK) return shapes;
    return ReadColumns();
  }

  /// Extensions other than spatial indexes change how a file reads.
  bool HasOnlyIndexes() {
    Statement found;
    const HRESULT listed =
        database_.First(&found, "SELECT 1 FROM sqlite_master WHERE name IN ('gpkg_extensions', 'gpkg_data_columns')");
    if (listed == S_FALSE) return true;
    Statement other;
    return SUCCEEDED(listed) &&
           database_.First(&other, "SELECT 1 FROM sqlite_master WHERE name = 'gpkg_data_columns'") == S_FALSE &&
           database_.First(&other, "SELECT 1 FROM gpkg_extensions WHERE extension_name <> 'gpkg_rtree_index'") ==
               S_FALSE;
  }

  HRESULT ReadGeometryColumn() {
    Statement row;
    if (database_.First(&row,
                        "SELECT g.column_name, g.geometry_type_name, g.z, g.m, s.definition FROM "
                        "gpkg_geometry_columns g JOIN gpkg_spatial_ref_sys s ON s.srs_id = g.srs_id "
                        "WHERE g.table_name = ? AND s.srs_id > 0",
                        table_.name) != S_OK) {
      return S_FALSE;
    }
    table_.shape_column = row.Text(0);
    const String type = row.Text(1);
    const auto known = std::ranges::find_if(kGeometryTypes, [&](const auto& kind) {
      return EqualsIgnoringCase(kind.name, type);
    });
    const std::int64_t z = row.Integer(2);
    const std::int64_t m = row.Integer(3);
    if (known == std::end(kGeometryTypes) || z < 0 || z > 1 || m < 0 || m > 1) return S_FALSE;
    table_.geometry.type = known->type;
    table_.geometry.has_z = z == 1;
    table_.geometry.has_m = m == 1;
    return ParseSpatialReference(row.Text(4), &table_.geometry.spatial_reference);
  }

  HRESULT ReadColumns() {
    bool plain = true;
    RETURN_IF_FAILED(database_.ForEach(
        [&](const Statement& row) {
          const String name = row.Text(1);
          // A name that is not UTF-8 would not name its column again once read, so GDAL reads the table, as it keeps
          // the name's bytes.
          if (!IsUtf8(row.Bytes(1))) {
            plain = false;
          } else if (row.Integer(5) != 0) {
            plain &= table_.id_column.empty() && EqualsIgnoringCase(row.Text(2), u"INTEGER");
            table_.id_column = name;
          } else if (table_.has_shapes && name == table_.shape_column) {
          } else if (const auto type = TypeOf(row.Text(2))) {
            table_.columns.push_back(name);
            table_.is_wide.push_back(type->first.is_wide);
            table_.attributes.Add(
                {UnusedFieldName(table_.attributes, name.empty() ? u"Field" : name), type->first.type, type->second});
            if (type->first.declared == u"BOOLEAN")
              table_.booleans.push_back(table_.attributes[table_.attributes.Count() - 1].name);
          } else {
            plain = false;
          }
        },
        "SELECT * FROM pragma_table_info(?)", table_.name));
    if (!plain || table_.id_column.empty()) return S_FALSE;
    return WidenIntegers();
  }

  HRESULT WidenIntegers() {
    for (std::int32_t i = 0; i < table_.attributes.Count(); ++i) {
      if (!table_.is_wide[i]) continue;
      const std::string column = Quoted(table_.columns[i]);
      Statement range;
      RETURN_IF_FAILED(database_.First(&range, "SELECT min(" + column + "), max(" + column + ") FROM " +
                                                   Quoted(table_.name) + " WHERE typeof(" + column + ") = 'integer'"));
      if (range.IsNull(0)) continue;
      table_.attributes.Edit(i).type =
          std::max({FieldType::Long, TypeToHold(range.Integer(0)), TypeToHold(range.Integer(1))});
    }
    return S_OK;
  }

  Connection database_;
  PlainTable table_;
};

bool IsNumberType(FieldType type) {
  return type == FieldType::Short || type == FieldType::Long || type == FieldType::Float || type == FieldType::Double;
}

template <class Integer>
Variant IntegerValue(double number) {
  const bool fits = number == std::trunc(number) && number >= std::numeric_limits<Integer>::min() &&
                    number <= std::numeric_limits<Integer>::max();
  return fits ? Variant(static_cast<Integer>(number)) : Variant::Null();
}

/// The stored value of a column: an integer, a real, or else its text.
Variant StoredValue(const Statement& statement, int column) {
  if (statement.IsInteger(column)) return statement.Integer(column);
  if (statement.IsReal(column)) return statement.Real(column);
  return statement.Text(column);
}

Variant NumberValue(const Statement& statement, int column, FieldType type) {
  return StoredNumberAs(StoredValue(statement, column), type);
}

/// Whether a number read as `read` is another finite one as it is stored.
bool IsRounded(const Variant& read, const Variant& stored) {
  const std::optional<double> number = stored.ToDouble();
  return read.HasValue() && number && std::isfinite(*number) && read.ToDouble() != number;
}

}  // namespace

std::optional<Date> StoredDate(StringView text) {
  std::optional<IsoFields> read = ReadIsoFields(text);
  if (!read || !read->has_day) return std::nullopt;
  if (read->time.second == 60) {
    read->time.second = 59;
    read->time.millisecond = 999;
    read->nearer_next_millisecond = false;
  }
  return NearestMillisecond(*read);
}

std::optional<Date> FinerStoredTime(StringView text) {
  const std::optional<IsoFields> read = ReadIsoFields(text);
  if (!read || !read->has_day || !read->finer_than_millisecond || read->time.second == 60) return std::nullopt;
  return NearestMillisecond(*read);
}

namespace {

/// A value as the field takes it. Gives in `left_out` what is said of the heights or measures that a shape has beyond
/// its field, which are left out, and in `filled` those of its field that it lacks, which are given as 0.
HRESULT ReadColumn(const Statement& statement, int column, const FieldDef& def, Variant* value, String* left_out,
                   String* filled) {
  if (def.type == FieldType::Geometry) {
    RETURN_IF_FAILED(ReadValue(statement, column, def, value));
    const ComPtr<IGeometry> geometry = GeometryOf(*value);
    if (!geometry) return S_OK;
    RETURN_IF_FAILED(CheckShapeRead(geometry->Coordinates()));
    Shape shape = geometry->Coordinates();
    *left_out = LeaveOutDimensions(shape, def.geometry);
    *filled = FillInDimensions(shape, def.geometry);
    if (left_out->empty() && filled->empty()) return S_OK;
    return Return(value, MakeGeometry(std::move(shape), def.geometry.spatial_reference.Get()));
  }
  if (IsNumberType(def.type) && !statement.IsNull(column))
    return Return(value, NumberValue(statement, column, def.type));
  if (def.type != FieldType::Date || statement.IsNull(column)) return ReadValue(statement, column, def, value);
  const std::optional<Date> date = StoredDate(statement.Text(column));
  return Return(value, date ? Variant(*date) : Variant::Null());
}

/// A stored value as a message quotes it: a real as the shortest text that reads back as the same number, where SQLite
/// would write 1.0e+300.
String QuotedValue(const Statement& statement, int column) {
  return statement.IsReal(column) ? ToString(statement.Real(column)) : statement.Text(column);
}

/// Reads the rows in order of ID. A thread of its own steps SQLite and decodes the values a batch ahead, while the
/// caller puts them into its buffers and stores them.
class GeoPackageReader final : public FeatureReader {
 public:
  GeoPackageReader(StringView file, StringArray* changed) : file_(file), notes_(file, changed) {}
  GeoPackageReader(const GeoPackageReader&) = delete;
  GeoPackageReader& operator=(const GeoPackageReader&) = delete;

  ~GeoPackageReader() override {
    {
      const std::scoped_lock lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  HRESULT Open(StringView layer) {
    if (const HRESULT opened = source_.Open(file_, layer); opened != S_OK) return opened;
    const PlainTable& table = source_.Table();
    for (const String& field : table.booleans) notes_.NoteOfFile(BooleanFieldNote(field));
    std::string columns = Quoted(table.id_column);
    if (table.has_shapes) columns += ", " + Quoted(table.shape_column);
    for (const String& column : table.columns) columns += ", " + Quoted(column);
    // The thread reads through a connection of its own, which takes no lock for each value.
    rows_database_.KeepToOneThread();
    Connection* rows = &rows_database_;
    if (FAILED(rows_database_.Open(file_, false, true))) {
      ClearErrorInfo();
      rows = &source_.Database();
    }
    return rows->Prepare(&rows_,
                         "SELECT " + columns + " FROM " + Quoted(table.name) + " ORDER BY " + Quoted(table.id_column));
  }

  HRESULT Next(IRowBuffer& row, ObjectId* id) override {
    const PlainTable& table = source_.Table();
    const FieldDefs& fields = row.Fields();
    if (fields.Count() != (table.has_shapes ? 2 : 1) + table.attributes.Count())
      return Failure(E_FAIL, Format(u"Cannot read \"%s\". The file has changed since it was opened.", file_));
    if (!thread_.joinable()) thread_ = std::thread([this, fields] { ReadAhead(fields); });
    if (next_ == batch_.ids.size() && !batch_.is_last) {
      TakeBatch();
      for (const auto& [id, what] : batch_.notes) notes_.Note(id, what);
      for (const std::int64_t empty : batch_.empty_shapes) notes_.NoteEmptyShape(empty, fields[1].name);
      for (const auto& [id, missing] : batch_.filled_shapes) notes_.NoteFilledShape(id, fields[1].name, missing);
    }
    if (next_ == batch_.ids.size()) return FAILED(batch_.failure) ? Failure(batch_.failure, batch_.text) : S_FALSE;

    const std::int64_t number = batch_.ids[next_];
    const std::span<Variant> values = std::span(batch_.values).subspan(next_ * fields.Count(), fields.Count());
    ++next_;
    HRESULT filled = S_OK;
    for (std::int32_t field = 1; SUCCEEDED(filled) && field < fields.Count(); ++field) {
      // The thread that made an object frees it fastest, so the objects of the row before go back to it.
      if (row.Value(field).Type() == VT_UNKNOWN) spent_.push_back(row.Value(field));
      filled = row.SetValue(field, std::move(values[field]));
    }
    if (SUCCEEDED(filled)) return Return(id, static_cast<ObjectId>(number));
    return Failure(filled, Format(u"Cannot read feature %s of \"%s\". %s", number, file_, DescribeFailure(filled)));
  }

  HRESULT Count(std::int64_t* count) override {
    Statement counter;
    RETURN_IF_FAILED(source_.Database().First(&counter, "SELECT count(*) FROM " + Quoted(source_.Table().name)));
    return Return(count, counter.Integer(0));
  }

 private:
  /// Rows of values, one value for each field; the ID's place is left empty. The last batch may end in a failure.
  struct Batch {
    std::vector<std::int64_t> ids;
    std::vector<Variant> values;
    bool is_last = false;
    HRESULT failure = S_OK;
    String text;
    /// What was changed of the values, by row.
    std::vector<std::pair<std::int64_t, String>> notes;
    /// The rows whose shape is stored as empty, which is read as none.
    std::vector<std::int64_t> empty_shapes;
    /// The rows whose shape lacks heights or measures of its field, given as 0, and which.
    std::vector<std::pair<std::int64_t, String>> filled_shapes;
  };

  // Enough to keep both threads busy, and little next to what a caller keeps of the rows.
  static constexpr std::size_t kRowsPerBatch = 1024;
  static constexpr std::size_t kBatchesAhead = 2;

  void TakeBatch() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty(); });
    batch_ = std::move(ready_.front());
    ready_.pop_front();
    next_ = 0;
    std::ranges::move(spent_, std::back_inserter(to_free_));
    spent_.clear();
    lock.unlock();
    changed_.notify_all();
  }

  void ReadAhead(const FieldDefs& fields) {
    for (bool is_last = false; !is_last;) {
      Batch batch = ReadBatch(fields);
      is_last = batch.is_last;
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return ready_.size() < kBatchesAhead || stopping_; });
      if (stopping_) return;
      ready_.push_back(std::move(batch));
      std::vector<Variant> spent = std::exchange(to_free_, {});
      lock.unlock();
      changed_.notify_all();
    }
  }

  Batch ReadBatch(const FieldDefs& fields) {
    Batch batch;
    batch.ids.reserve(kRowsPerBatch);
    batch.values.reserve(kRowsPerBatch * static_cast<std::size_t>(fields.Count()));
    while (batch.ids.size() < kRowsPerBatch) {
      const HRESULT stepped = rows_.Step();
      if (stepped == S_FALSE) return End(std::move(batch), S_OK, {});
      if (FAILED(stepped))
        return End(std::move(batch), stepped, Format(u"Cannot read \"%s\". %s", file_, DescribeFailure(stepped)));
      const std::int64_t number = rows_.Integer(0);
      HRESULT read = std::in_range<ObjectId>(number) ? S_OK : Failure(E_FAIL, u"Its ID is too large.");
      const std::size_t start = batch.values.size();
      batch.values.resize(start + static_cast<std::size_t>(fields.Count()));
      String left_out;
      String filled;
      for (std::int32_t field = 1; SUCCEEDED(read) && field < fields.Count(); ++field)
        read = ReadColumn(rows_, field, fields[field], &batch.values[start + static_cast<std::size_t>(field)],
                          &left_out, &filled);
      if (SUCCEEDED(read) && !left_out.empty()) batch.notes.emplace_back(number, std::move(left_out));
      if (SUCCEEDED(read) && !filled.empty()) batch.filled_shapes.emplace_back(number, std::move(filled));
      if (SUCCEEDED(read)) NoteChanges(fields, number, std::span(batch.values).subspan(start), batch.notes);
      if (SUCCEEDED(read) && source_.Table().has_shapes && batch.values[start + 1].IsNull() && !rows_.IsNull(1))
        batch.empty_shapes.push_back(number);
      if (FAILED(read)) {
        batch.values.resize(start);
        return End(std::move(batch), read,
                   Format(u"Cannot read feature %s of \"%s\". %s", number, file_, DescribeFailure(read)));
      }
      batch.ids.push_back(number);
    }
    return batch;
  }

  /// SQLite keeps any bytes as a text, and a value of any kind in any column.
  void NoteChanges(const FieldDefs& fields, std::int64_t id, std::span<const Variant> values,
                   std::vector<std::pair<std::int64_t, String>>& notes) {
    const PlainTable& table = source_.Table();
    const std::int32_t first = table.has_shapes ? 2 : 1;
    for (std::int32_t field = 1; field < fields.Count(); ++field) {
      const Variant& value = values[static_cast<std::size_t>(field)];
      const FieldType type = fields[field].type;
      if (type == FieldType::Date && value.IsNull() && !rows_.IsNull(field)) {
        notes.emplace_back(id, Format(u"the value of \"%s\", \"%s\", is not a date, and was read as none.",
                                      fields[field].name, QuotedValue(rows_, field)));
      } else if (type == FieldType::Date && !value.IsNull()) {
        NoteChangedTime(fields[field].name, rows_.Text(field), id, notes);
      } else if (IsNumberType(type) && value.IsNull() && !rows_.IsNull(field)) {
        const bool wide = field >= first && table.is_wide[field - first];
        notes.emplace_back(id, UnfitNumberNote(fields[field].name, QuotedValue(rows_, field), type, wide));
      } else if (type == FieldType::Float && value.ToDouble() == 0 && rows_.IsReal(field) && rows_.Real(field) != 0) {
        notes.emplace_back(id, NearZeroNote(fields[field].name, QuotedValue(rows_, field)));
      } else if (type == FieldType::Float && IsRounded(value, NumberValue(rows_, field, FieldType::Double))) {
        // A column of single-precision numbers holds a double all the same, as SQLite keeps every real.
        notes.emplace_back(
            id, RoundedFloatNote(fields[field].name, QuotedValue(rows_, field), static_cast<float>(*value.ToDouble())));
      } else if (type == FieldType::Text && field >= first && table.is_wide[field - first] && rows_.IsInteger(field)) {
        NoteInexactInteger(fields[field].name, field - first, rows_.Integer(field), id, notes);
      } else if (type == FieldType::Text && value.IsText() && value.Text().find(u'\xFFFD') != String::npos &&
                 !IsUtf8(rows_.Bytes(field))) {
        notes.emplace_back(id, BrokenTextNote(fields[field].name));
      }
    }
  }

  /// Tells of the offset from UTC of a time that was read, which a date does not keep, of a 60th second, and of a
  /// time given to a fraction of a millisecond.
  static void NoteChangedTime(const String& field, StringView text, std::int64_t id,
                              std::vector<std::pair<std::int64_t, String>>& notes) {
    const std::optional<IsoFields> read = ReadIsoFields(text);
    if (!read) return;
    if (read->offset.value_or(0) != 0) notes.emplace_back(id, OffsetNote(field, *read->offset));
    if (read->time.second == 60) notes.emplace_back(id, LeapSecondNote(field));
    if (const std::optional<Date> nearest = FinerStoredTime(text))
      notes.emplace_back(id, FinerTimeNote(field, *nearest));
  }

  /// Tells, once for each column of integers whose field is of texts, of its first integer beyond 2^53, for which it is.
  void NoteInexactInteger(const String& field, std::int32_t column, std::int64_t value, std::int64_t id,
                          std::vector<std::pair<std::int64_t, String>>& notes) {
    if (value >= -kLargestExactInteger && value <= kLargestExactInteger) return;
    told_inexact_.resize(source_.Table().columns.size());
    if (told_inexact_[column]) return;
    told_inexact_[column] = true;
    notes.emplace_back(id, InexactIntegerNote(field, value));
  }

  static Batch End(Batch batch, HRESULT failure, String text) {
    batch.is_last = true;
    batch.failure = failure;
    batch.text = std::move(text);
    return batch;
  }

  const String file_;
  ReadNotes notes_;
  PlainGeoPackage source_;
  Connection rows_database_;
  /// Stepped by the thread alone, once it has started.
  Statement rows_;
  /// The columns of integers whose first integer beyond 2^53 has been told of; kept by the thread alone.
  std::vector<bool> told_inexact_;
  Batch batch_;
  std::size_t next_ = 0;
  /// Objects of the rows taken from `batch_`, to be freed by the thread.
  std::vector<Variant> spent_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> ready_;
  std::vector<Variant> to_free_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

Variant StoredNumberAs(const Variant& stored, FieldType type) {
  const std::optional<double> number = stored.IsText() ? ParseDouble(stored.Text()) : stored.ToDouble();
  if (!number) return Variant::Null();
  switch (type) {
    case FieldType::Short:
      return IntegerValue<std::int16_t>(*number);
    case FieldType::Long:
      return IntegerValue<std::int32_t>(*number);
    case FieldType::Float:
      // An infinity is kept as one.
      if (IsBeyondSinglePrecision(*number)) return Variant::Null();
      return static_cast<float>(*number);
    default:
      return *number;
  }
}

HRESULT ListGeoPackageLayers(StringView file, std::vector<LayerEntry>* layers) {
  PlainGeoPackage source;
  if (const HRESULT opened = source.Open(file, {}); opened != S_OK) return opened;
  layers->push_back({source.Table().name, source.Table().has_shapes});
  return S_OK;
}

HRESULT ReadGeoPackageFields(StringView file, StringView layer, FieldDefs* fields) {
  PlainGeoPackage source;
  const HRESULT opened = source.Open(file, layer);
  if (opened != S_OK) return opened;
  *fields = source.Table().attributes;
  if (source.Table().has_shapes)
    fields->Insert(0, ShapeField(source.Table().geometry, UnusedFieldName(*fields, u"Shape")));
  fields->Insert(0, ObjectIdField(UnusedFieldName(*fields, u"ObjectID")));
  return S_OK;
}

HRESULT OpenGeoPackageReader(StringView file, StringView layer, StringArray* changed,
                             std::unique_ptr<FeatureReader>* reader) {
  auto opened = std::make_unique<GeoPackageReader>(file, changed);
  const HRESULT result = opened->Open(layer);
  if (result == S_OK) *reader = std::move(opened);
  return result;
}

HRESULT ReadGeoPackageRows(StringView file, StringView layer, const FieldDefs& fields,
                           const std::function<HRESULT(const IRowBuffer&, ObjectId)>& take, StringArray* changed) {
  std::unique_ptr<FeatureReader> reader;
  if (const HRESULT opened = OpenGeoPackageReader(file, layer, changed, &reader); opened != S_OK) return opened;
  const ComPtr<IRowBuffer> row = MakeRowBuffer(fields);
  for (;;) {
    ObjectId id = 0;
    const HRESULT read = reader->Next(*row, &id);
    if (read != S_OK) return FAILED(read) ? read : S_OK;
    if (const HRESULT taken = take(*row, id); FAILED(taken))
      return Failure(taken, Format(u"Cannot read feature %s of \"%s\". %s", id, file, DescribeFailure(taken)));
  }
}

std::vector<std::pair<String, String>> GeoPackageContents(StringView file) {
  std::vector<std::pair<String, String>> contents;
  Connection database;
  if (!HasExtension(file, u"gpkg") || FAILED(database.Open(file, false, true)) ||
      FAILED(database.ForEach([&](const Statement& row) { contents.emplace_back(row.Text(0), row.Text(1)); },
                              "SELECT table_name, data_type FROM gpkg_contents"))) {
    ClearErrorInfo();
    return {};
  }
  return contents;
}

StringArray UnlistedGeoPackageTables(StringView file) {
  StringArray names;
  Connection database;
  if (!HasExtension(file, u"gpkg") || FAILED(database.Open(file, false, true))) {
    ClearErrorInfo();
    return {};
  }
  Statement listed;
  const bool is_geopackage =
      database.First(&listed, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'gpkg_contents'") == S_OK &&
      database.First(&listed, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'gpkg_geometry_columns'") ==
          S_OK;
  const HRESULT read = database.ForEach(
      [&](const Statement& row) { names.push_back(row.Text(0)); },
      is_geopackage
          ? "SELECT name FROM sqlite_master AS m WHERE type IN ('table', 'view') AND name NOT GLOB 'sqlite_*' "
            "AND name NOT GLOB 'gpkg*' AND lower(name) NOT IN (SELECT lower(table_name) FROM gpkg_contents) "
            "AND NOT EXISTS (SELECT 1 FROM gpkg_geometry_columns AS g, (SELECT '' AS s UNION ALL SELECT '_node' "
            "UNION ALL SELECT '_parent' UNION ALL SELECT '_rowid') AS suffix "
            "WHERE lower(m.name) = lower('rtree_' || g.table_name || '_' || g.column_name || suffix.s)) ORDER BY rowid"
          : "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT GLOB 'sqlite_*' ORDER BY rowid");
  if (FAILED(read)) {
    ClearErrorInfo();
    return {};
  }
  return names;
}

bool IsGeoPackageWithoutLayers(StringView file) {
  Connection database;
  Statement found;
  const bool is_geopackage =
      HasExtension(file, u"gpkg") && SUCCEEDED(database.Open(file, false, true)) &&
      database.First(&found, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'gpkg_contents'") == S_OK;
  ClearErrorInfo();
  return is_geopackage && std::ranges::none_of(GeoPackageContents(file), [](const auto& entry) {
           return entry.second == u"features" || entry.second == u"attributes";
         });
}

}  // namespace trellion::gdb
