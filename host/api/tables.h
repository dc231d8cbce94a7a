#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/api/dataset.h"
#include "host/api/fields.h"
#include "host/api/geometry.h"
#include "platform/com.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace trellion {

/// Counts up from 1, or from 0 in shapefiles and dBASE tables.
using ObjectId = std::int32_t;

/// One value for each of a list of fields.
struct IRowBuffer : IUnknown {
  static constexpr Guid kIid = "93684651-1A83-11D1-8802-0000F877762D"_guid;

  virtual const FieldDefs& Fields() const = 0;
  /// Empty for an index that names no field, `kNoField` included.
  virtual const Variant& Value(std::int32_t index) const = 0;
  /// E_INVALIDARG for an index that names no field. A table's buffer converts the value to the field's type and
  /// projects a geometry; it fails, and keeps the old value, when that cannot be done or a text is too long. Putting
  /// into a field that is not editable has no effect.
  virtual HRESULT SetValue(std::int32_t index, Variant value) = 0;

  /// Converted values; nothing (or an empty text) for a null, a missing field or a value that does not convert.
  std::optional<std::int32_t> Integer(std::int32_t index) const;
  /// A date reads as its number of days.
  std::optional<double> Number(std::int32_t index) const;
  String Text(std::int32_t index) const;
  bool IsNull(std::int32_t index) const;

  /// The value of the geometry field; null when it is null or there is no such field.
  ComPtr<IGeometry> Geometry() const;
  HRESULT SetGeometry(IGeometry* geometry);
  /// For coordinates that are already in the field's spatial reference.
  HRESULT SetShape(Shape shape);
};

/// A row of a table, or a feature (D4803EE9). Changes to it last only once it is stored.
struct IRow : Extends<IRowBuffer> {
  static constexpr Guid kIid = "FCB01CB4-9F0B-11D0-BEC7-00805F7C4268"_guid;

  virtual ObjectId Id() const = 0;
  /// Writes the values that were set. Safe on a row of an open cursor, so any cursor serves as an update cursor.
  virtual HRESULT Store() = 0;
  virtual HRESULT Delete() = 0;
};

struct SortKey {
  String field;
  bool ascending = true;
  bool case_sensitive = false;
};

/// Which rows to read, and how (FDFEBD95). The default is every field of every row, in order of object ID.
struct QueryFilter {
  /// One SQL expression over the table's fields.
  String where = {};
  /// A selection (`ISelectionSet`, `IFIDSet`): only these rows, of those that exist.
  std::optional<std::vector<ObjectId>> object_ids = {};
  /// The fields to read; the others keep their positions and read as null. Empty for all.
  StringArray sub_fields = {};
  /// Stands for the row sorter (2D0F935D). Rows that tie stay in order of object ID.
  std::vector<SortKey> order_by = {};
  /// Whether the caller reads these rows this once. A store that keeps what it reads, for the next read, then lets go
  /// of it as the last row is read, which spares a command that goes on to other work the memory of the whole table.
  bool read_once = false;
};

/// The rows that a search selected. Several may be open at once; rows inserted after the search are not visited.
struct ICursor : IUnknown {
  static constexpr Guid kIid = "D4803EE7-5B21-4A6C-9E48-17C3F0B6D2A9"_guid;

  virtual const FieldDefs& Fields() const = 0;
  /// S_OK with a row, S_FALSE with none at the end, or a failure.
  virtual HRESULT Next(ComPtr<IRow>* row) = 0;
};

/// Rows for one table that hold no host object, so that any thread may fill them, to be inserted together by the cursor
/// that made them. Each row starts with the fields' defaults. An index of `kNoField` is passed over, as is a field that
/// cannot be edited. The first value that does not fit its field spoils the batch.
class RowBatch {
 public:
  virtual ~RowBatch() = default;

  /// An empty batch for the same table; any thread may ask.
  virtual std::unique_ptr<RowBatch> MakeEmpty() const = 0;
  virtual void AddRow() = 0;
  virtual std::size_t Rows() const = 0;

  // Values of the field's own kind; an integer also serves a field of numbers.
  virtual void SetInteger(std::int32_t field, std::int64_t value) = 0;
  virtual void SetNumber(std::int32_t field, double value) = 0;
  /// A text that is too long for its field spoils the batch.
  virtual void SetText(std::int32_t field, StringView text) = 0;
  /// Coordinates in the field's spatial reference. An empty shape is stored as null.
  virtual void SetShape(std::int32_t field, const Shape& shape) = 0;

  /// S_OK, or the first failure, described. On the thread that inserts the batch.
  virtual HRESULT Outcome() const = 0;
};

/// Writes rows in bulk. They can be read at once; outside a transaction they last from the next flush.
struct IInsertCursor : IUnknown {
  static constexpr Guid kIid = "1F024175-8D3B-4F60-A2C7-94E15B7A3C08"_guid;

  /// Rows to be made on any thread, and given back to `InsertBatch`.
  virtual std::unique_ptr<RowBatch> MakeBatch() = 0;
  /// Inserts the rows in order, each with the next object ID, or none of them.
  virtual HRESULT InsertBatch(std::unique_ptr<RowBatch> rows) = 0;

  /// Takes any buffer whose values stand in the table's order, and leaves it as it is.
  virtual HRESULT Insert(const IRowBuffer& row, ObjectId* id = nullptr) = 0;
  /// Fails when the ID is taken (A1EC2E2B).
  virtual HRESULT InsertWithId(const IRowBuffer& row, ObjectId id) = 0;
  /// Releasing the cursor flushes too, but cannot report a failure.
  virtual HRESULT Flush() = 0;
};

/// A recycling cursor hands out the same row object each time, with new values.
enum class Recycling : bool { Off, On };

/// An index (826E2701). One on the geometry field is recorded and not built, since nothing searches tables by place.
struct IndexDef {
  String name;
  StringArray fields;
  bool unique = false;

  static auto Members(auto& self) { return std::tie(self.name, self.fields, self.unique); }
};

/// The kinds of row that the codes of one integer field tell apart.
struct Subtypes {
  String field;  ///< Empty when the table has no subtypes.
  std::vector<FieldDomain::Code> kinds;

  static auto Members(auto& self) { return std::tie(self.field, self.kinds); }
};

/// A table, or a record set (B517E8C7, 4510A65B), which is a table in memory that belongs to no workspace of the
/// user's. Also stands for the object class face (1AFCDB31) and `IBulkLoadSwitch`.
struct ITable : Extends<IDataset> {
  static constexpr Guid kIid = "FCB01CB5-9F0B-11D0-BEC7-00805F7C4268"_guid;

  virtual FieldDefs Fields() const = 0;
  virtual String ObjectIdFieldName() const = 0;
  /// Never used twice in a geodatabase; -1 for a file.
  virtual std::int32_t ClassId() const = 0;
  /// False for a read-only input (234C31C1).
  virtual bool IsWritable() const = 0;
  /// Differs from every earlier answer once a row has been inserted, changed or deleted. Reads no rows.
  virtual std::int64_t ChangeStamp() const = 0;

  /// Existing rows get the field's default without being rewritten. Buffers and cursors made earlier lack the field.
  virtual HRESULT AddField(const FieldDef& field) = 0;
  virtual HRESULT DeleteField(StringView name) = 0;
  virtual std::vector<IndexDef> Indexes() const = 0;
  /// `data_error::kIndexExists` for a name that is taken, or a second index on the geometry field.
  virtual HRESULT AddIndex(const IndexDef& index) = 0;
  virtual HRESULT DeleteIndex(StringView name) = 0;
  virtual String Alias() const = 0;
  virtual HRESULT SetAlias(StringView alias) = 0;
  virtual Subtypes GetSubtypes() const = 0;
  virtual HRESULT SetSubtypes(const Subtypes& subtypes) = 0;

  virtual HRESULT RowCount(const QueryFilter& filter, std::int32_t* count) = 0;
  /// The IDs of the rows that a search would visit, in its order.
  virtual HRESULT Select(const QueryFilter& filter, std::vector<ObjectId>* ids) = 0;
  virtual HRESULT Search(const QueryFilter& filter, Recycling recycling, ComPtr<ICursor>* cursor) = 0;
  /// `data_error::kRowNotFound` when there is none.
  virtual HRESULT GetRow(ObjectId id, ComPtr<IRow>* row) = 0;

  /// A buffer that holds the fields' defaults.
  virtual ComPtr<IRowBuffer> CreateRowBuffer() const = 0;
  virtual HRESULT OpenInsertCursor(ComPtr<IInsertCursor>* cursor) = 0;
  /// The IDs of deleted rows are not given out again.
  virtual HRESULT DeleteRows(const QueryFilter& filter) = 0;
  /// Deletes every row and starts the object IDs afresh.
  virtual HRESULT Truncate() = 0;
  /// While on, writes made outside a transaction are not saved one by one but together, when it is switched off.
  virtual HRESULT SetBulkLoad(bool on) = 0;

  std::int32_t FindField(StringView name) const { return Fields().Find(name); }
};

/// A table that has a geometry field.
struct IFeatureClass : Extends<ITable> {
  static constexpr Guid kIid = "D4803EE6-79F4-11D0-97FC-0080C7F79481"_guid;

  virtual FieldDef ShapeFieldDef() const = 0;
  /// The field in which a geodatabase keeps each shape's planar length; empty where there is none.
  virtual String LengthFieldName() const = 0;

  String ShapeFieldName() const { return ShapeFieldDef().name; }
  GeometryType ShapeType() const { return ShapeFieldDef().geometry.type; }
};

/// Calls `visit(IRow&)`, which returns an HRESULT, on each row of a cursor. Stops at the first failure of either.
template <typename Visit>
HRESULT ForEachRow(ICursor& cursor, Visit&& visit) {
  for (ComPtr<IRow> row;;) {
    const HRESULT fetched = cursor.Next(&row);
    if (fetched != S_OK) return FAILED(fetched) ? fetched : S_OK;
    RETURN_IF_FAILED(visit(*row));
  }
}

/// The same for the rows that a filter selects, which are recycled.
template <typename Visit>
HRESULT ForEachRow(ITable& table, const QueryFilter& filter, Visit&& visit) {
  ComPtr<ICursor> cursor;
  RETURN_IF_FAILED(table.Search(filter, Recycling::On, &cursor));
  return ForEachRow(*cursor, visit);
}

/// Bytes as the value of a blob field, which is a memory stream, and back.
Variant BlobValue(std::string bytes);
std::optional<std::string> BlobBytes(const Variant& value);

/// A field name or a text, quoted for use in a where clause.
String QuoteFieldName(StringView name);
String QuoteText(StringView text);

}  // namespace trellion
