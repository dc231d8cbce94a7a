#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/geodatabase/item.h"
#include "host/geodatabase/sqlite.h"

namespace trellion::gdb {

struct InsertStatements;
struct RowLayout;
class ValueRows;

/// Which of a table's fields are concerned.
using FieldMask = std::vector<bool>;

/// The endings, after the geometry field's name, of the fields in which a shape's length and area are kept.
inline constexpr StringView kLengthSuffix = u"_Length";
inline constexpr StringView kAreaSuffix = u"_Area";

/// One version of a table's schema, with the statements that read and write single rows under it.
/// Writers must have started through a `TableHandle`.
class StoredTable {
 public:
  StoredTable(Connection& database, Item item, Definition definition);

  const Item& Entry() const { return item_; }
  const Definition& Def() const { return definition_; }
  const FieldDefs& Fields() const { return definition_.fields; }
  std::int32_t IdField() const { return id_field_; }
  std::int32_t GeometryField() const { return geometry_field_; }
  std::int32_t LengthField() const { return length_field_; }

  const std::string& TableSql() const { return table_sql_; }
  const std::string& IdSql() const { return id_sql_; }
  /// "SELECT ... FROM ..." with one column for each field, null for those outside the mask.
  std::string SelectSql(const FieldMask& mask) const;

  /// Takes the row on which a statement made from `SelectSql` stands.
  HRESULT ReadValues(const Statement& statement, std::vector<Variant>& values) const;
  HRESULT Fetch(ObjectId id, std::vector<Variant>& values);
  /// Without an ID the row gets the next one. Fields that the buffer lacks get their defaults. The connection's batch
  /// writer stores the row later, and reports a failure to store it then.
  HRESULT Insert(const IRowBuffer& row, std::optional<ObjectId> chosen_id, ObjectId* id);
  /// What rows made for this version hold, for `InsertRows`.
  const std::shared_ptr<const RowLayout>& Layout();
  /// Rows filled after `Layout`, whose object IDs are left to it: each gets the next.
  HRESULT InsertRows(ValueRows rows);
  HRESULT Update(ObjectId id, const IRowBuffer& row, const FieldMask& changed);
  HRESULT Delete(ObjectId id);
  /// Must precede the deletion of rows, so that their IDs are not given out again.
  HRESULT RememberLastId();
  HRESULT Truncate(ObjectId first_id);

  /// Whether the catalog has changed since this version was read.
  bool is_stale = false;
  /// The store's epoch in which the table's change stamp was last renewed.
  std::uint64_t stamped_epoch = 0;

 private:
  template <class Parameters>
  /// `id` is that of the row, or the one it is to have, which a refusal names.
  HRESULT BindRow(Parameters& statement, const IRowBuffer& row, const FieldMask& mask, ObjectId id) const;
  HRESULT PrepareInserts();
  HRESULT ReadLastId();
  HRESULT RequireChange(ObjectId id) const;
  HRESULT NoSuchRow(ObjectId id) const;

  Connection& database_;
  Item item_;
  Definition definition_;
  std::int32_t id_field_;
  std::int32_t geometry_field_;
  std::int32_t length_field_;
  std::int32_t area_field_;
  std::string table_sql_;
  std::string id_sql_;
  FieldMask all_fields_;

  std::optional<std::int64_t> last_id_;
  Statement fetch_;
  std::shared_ptr<InsertStatements> inserts_;
  std::shared_ptr<const RowLayout> layout_;
  Statement delete_;
  std::map<FieldMask, Statement> updates_;
};

}  // namespace trellion::gdb
