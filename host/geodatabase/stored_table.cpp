/*
 * Reads and writes single rows of one table through SQL built from its definition and kept
 * prepared for reuse. Column, parameter and field numbers go together: field i is column i of a
 * select and parameter i + 1 of a write. New rows mostly go to the connection's batch writer,
 * while updates, deletions and rows with an ID that may be taken are carried out at once.
 * `last_id_`, the highest ID given out, is read on first need and links inserting, deleting and
 * truncating, so that IDs are not reused.
 */
#include "host/geodatabase/stored_table.h"

#include <algorithm>
#include <utility>

#include "host/geodatabase/batch_writer.h"
#include "host/geodatabase/encoded_rows.h"
#include "host/geodatabase/field_values.h"
#include "platform/format.h"
#include "platform/scope_exit.h"

namespace trellion::gdb {
namespace {

// For a geometry field "Shape" and the suffix "_Length" this looks for "Shape_Length". An editable
// field of that name counts as the user's own and is passed over, so that computed measures do not
// overwrite it.
std::int32_t FindMeasureField(const FieldDefs& fields, StringView suffix) {
  const std::int32_t shape = fields.Find(FieldType::Geometry);
  const std::int32_t index = shape == kNoField ? kNoField : fields.Find(Concat(fields[shape].name, suffix));
  return index != kNoField && !fields[index].editable ? index : kNoField;
}

/// A field's value is always bound to the parameter of this number.
int ParameterOf(std::int32_t field) { return field + 1; }

std::string ParameterSql(std::int32_t field) { return "?" + std::to_string(ParameterOf(field)); }

void AppendListed(std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; }

}  // namespace

// The initializers build on one another in the order in which the header declares the members: the
// field numbers need `definition_`, and the SQL names need `item_` and `id_field_`. The definition
// must contain an object ID field, as its name is taken here.
StoredTable::StoredTable(Connection& database, Item item, Definition definition)
    : database_(database),
      item_(std::move(item)),
      definition_(std::move(definition)),
      id_field_(Fields().Find(FieldType::ObjectId)),
      geometry_field_(Fields().Find(FieldType::Geometry)),
      length_field_(FindMeasureField(Fields(), kLengthSuffix)),
      area_field_(FindMeasureField(Fields(), kAreaSuffix)),
      table_sql_(Quoted(item_.name)),
      id_sql_(Quoted(Fields()[id_field_].name)),
      all_fields_(Fields().Count(), true) {}

std::string StoredTable::SelectSql(const FieldMask& mask) const {
  std::string columns;
  for (std::int32_t i = 0; i < Fields().Count(); ++i) {
    // NULL holds the place of a field outside the mask, so that `ReadValues` can use the field's
    // number as the column's. With the fields ID, Name and Shape and a mask of Name alone, the
    // columns are ID, Name and NULL.
    AppendListed(columns, mask[i] || i == id_field_ ? Quoted(Fields()[i].name) : "NULL");
  }
  return "SELECT " + columns + " FROM " + table_sql_;
}

HRESULT StoredTable::ReadValues(const Statement& statement, std::vector<Variant>& values) const {
  const FieldDefs& fields = Fields();
  for (std::int32_t i = 0; i < fields.Count(); ++i) RETURN_IF_FAILED(ReadValue(statement, i, fields[i], &values[i]));
  return S_OK;
}

HRESULT StoredTable::Fetch(ObjectId id, std::vector<Variant>& values) {
  if (!fetch_) RETURN_IF_FAILED(database_.Prepare(&fetch_, SelectSql(all_fields_) + " WHERE " + id_sql_ + " = ?"));
  // A statement left standing on a row would keep SQLite's read transaction open, so it is reset
  // on every way out, after the values have been read.
  const ScopeExit reset([&] { fetch_.Reset(); });
  fetch_.Bind(1, id);
  const HRESULT found = fetch_.Step();
  RETURN_IF_FAILED(found);
  return found == S_OK ? ReadValues(fetch_, values) : NoSuchRow(id);
}

HRESULT StoredTable::Insert(const IRowBuffer& row, std::optional<ObjectId> chosen_id, ObjectId* id) {
  if (!inserts_) RETURN_IF_FAILED(PrepareInserts());
  RETURN_IF_FAILED(ReadLastId());
  // With 7 as the last ID, a row without a chosen ID gets 8. A chosen 5 takes the immediate path
  // below, while a chosen 12 is batched and makes 12 the last ID.
  const std::int64_t new_id = chosen_id ? *chosen_id : *last_id_ + 1;
  // The sum is made in 64 bits, so that the ID after the greatest `ObjectId` is refused here
  // instead of wrapping round.
  if (new_id < 0 || !std::in_range<ObjectId>(new_id)) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" cannot have a row with the object ID %s.", item_.name, new_id));
  }
  // An ID that may be taken is tried at once, so that the caller hears at once that it is.
  if (new_id <= *last_id_) {
    database_.Drain();  // The rows that wait use the same statement.
    ValueRows values(inserts_->columns);
    values.AddRow();
    RETURN_IF_FAILED(BindRow(values, row, all_fields_, static_cast<ObjectId>(new_id)));
    values.Bind(ParameterOf(id_field_), new_id);
    if (!inserts_->one) {
      std::string parameters;
      for (std::int32_t i = 0; i < Fields().Count(); ++i) AppendListed(parameters, ParameterSql(i));
      RETURN_IF_FAILED(database_.Prepare(&inserts_->one, "INSERT" + inserts_->into + "VALUES (" + parameters + ")"));
    }
    values.BindTo(inserts_->one, 0, 0);
    const WritingInto writing(inserts_->name);
    RETURN_IF_FAILED(inserts_->one.Step());
    if (id) *id = static_cast<ObjectId>(new_id);
    return S_OK;
  }
  ValueRows& values = database_.Writer().AddRow(inserts_);
  // The row already has its place in the batch, so a value that is refused must take it out again,
  // or a half-filled row would be stored. `last_id_` has not moved yet, so the ID stays free.
  if (const HRESULT bound = BindRow(values, row, all_fields_, static_cast<ObjectId>(new_id)); FAILED(bound)) {
    values.DropRow();
    return bound;
  }
  values.Bind(ParameterOf(id_field_), new_id);
  last_id_ = std::max(*last_id_, new_id);
  if (id) *id = static_cast<ObjectId>(new_id);
  return S_OK;
}

const std::shared_ptr<const RowLayout>& StoredTable::Layout() {
  if (!layout_) layout_ = MakeRowLayout(item_.name, Fields(), definition_.srs_id, length_field_, area_field_);
  return layout_;
}

HRESULT StoredTable::InsertRows(ValueRows rows) {
  if (!inserts_) RETURN_IF_FAILED(PrepareInserts());
  RETURN_IF_FAILED(ReadLastId());
  // The highest ID is checked before any row is numbered, so a refusal leaves `last_id_` as it
  // was. With 10 as the last ID, five rows need 11 to 15, and 15 is what is tested.
  const std::int64_t last = *last_id_ + static_cast<std::int64_t>(rows.Rows());
  if (!std::in_range<ObjectId>(last)) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" cannot have a row with the object ID %s.", item_.name, last));
  }
  for (std::size_t row = 0; row < rows.Rows(); ++row) rows.BindAt(row, ParameterOf(id_field_), ++*last_id_);
  database_.Writer().AddRows(inserts_, std::move(rows));
  return S_OK;
}

HRESULT StoredTable::PrepareInserts() {
  auto inserts = std::make_shared<InsertStatements>();
  inserts->columns = Fields().Count();
  inserts->id_column = id_field_;
  std::string columns;
  for (std::int32_t i = 0; i < Fields().Count(); ++i) AppendListed(columns, Quoted(Fields()[i].name));
  inserts->connection = &database_;
  inserts->into = " INTO " + table_sql_ + " (" + columns + ") ";
  inserts->table = table_sql_;
  inserts->name = ToUtf8(item_.name);
  // The statement that every batch may fall back on is prepared now, so that a table that cannot take the rows is
  // told of at the first; the one for a single row only where a row is given an ID that may be taken, as few are.
  RETURN_IF_FAILED(inserts->AddForBatches(std::vector<bool>(static_cast<std::size_t>(inserts->columns), false)));
  // Kept only once the preparation has succeeded, so that after a failure the next insert prepares
  // anew.
  inserts_ = std::move(inserts);
  return S_OK;
}

HRESULT StoredTable::Update(ObjectId id, const IRowBuffer& row, const FieldMask& changed) {
  Statement& update = updates_[changed];
  if (!update) {
    const bool reshaped = geometry_field_ != kNoField && changed[geometry_field_];
    std::string assignments;
    for (std::int32_t i = 0; i < Fields().Count(); ++i) {
      // A new shape brings its length and area columns into the statement even where the mask
      // lacks them, because `BindRow` computes both whenever it binds the shape.
      if (!changed[i] && !(reshaped && (i == length_field_ || i == area_field_))) continue;
      AppendListed(assignments, Quoted(Fields()[i].name) + " = " + ParameterSql(i));
    }
    RETURN_IF_FAILED(database_.Prepare(&update, "UPDATE " + table_sql_ + " SET " + assignments + " WHERE " + id_sql_ +
                                                    " = " + ParameterSql(id_field_)));
  }
  RETURN_IF_FAILED(BindRow(update, row, changed, id));
  update.Bind(ParameterOf(id_field_), id);
  RETURN_IF_FAILED(update.Step());
  return RequireChange(id);
}

HRESULT StoredTable::Delete(ObjectId id) {
  RETURN_IF_FAILED(ReadLastId());
  // Only the deletion of the highest ID can lower the table's maximum. If 9 goes from rows 1 to 9,
  // the maximum falls to 8, and only the 9 kept in the catalog stops a later version of the table
  // from giving out 9 again.
  if (id == last_id_) RETURN_IF_FAILED(RememberLastId());
  if (!delete_)
    RETURN_IF_FAILED(database_.Prepare(&delete_, "DELETE FROM " + table_sql_ + " WHERE " + id_sql_ + " = ?"));
  delete_.Bind(1, id);
  RETURN_IF_FAILED(delete_.Step());
  return RequireChange(id);
}

HRESULT StoredTable::RememberLastId() {
  RETURN_IF_FAILED(ReadLastId());
  return database_.Run("UPDATE trellion_items SET last_id = ? WHERE id = ?", *last_id_, item_.id);
}

HRESULT StoredTable::Truncate(ObjectId first_id) {
  RETURN_IF_FAILED(database_.Run("DELETE FROM " + table_sql_));
  // Numbering starts afresh: with a `first_id` of 1 the last ID becomes 0, and the next row gets
  // 1. `RememberLastId` then finds the value set and writes it without reading the old one.
  last_id_ = first_id - 1;
  return RememberLastId();
}

// Serves both a prepared statement and a batch of rows, which number their parameters alike. The
// object ID is left to the caller; length and area follow from the shape, whatever the buffer
// holds for them.
template <class Parameters>
HRESULT StoredTable::BindRow(Parameters& statement, const IRowBuffer& row, const FieldMask& mask, ObjectId id) const {
  const FieldDefs& fields = Fields();
  const std::int32_t given = row.Fields().Count();
  Variant converted;
  for (std::int32_t i = 0; i < fields.Count(); ++i) {
    const FieldDef& field = fields[i];
    if (!mask[i] || !field.editable) continue;
    const Variant* value = &row.Value(i);
    if (!Fits(field, *value)) {
      // A buffer of four fields has nothing for field 4 of a table with five, so that field starts
      // from its initial value. The conversion works on a copy, which leaves the caller's row
      // untouched.
      converted = i < given ? *value : InitialValue(field);
      RETURN_IF_FAILED(Coerce(field, converted, {.table = item_.name, .id = id}));
      value = &converted;
    }
    NoteIfNotANumber(field, *value, {.table = item_.name, .id = id});
    BindValue(statement, ParameterOf(i), field, *value, definition_.srs_id);
    // Measures are computed only where the table has a length field, and the area only where it
    // has an area field as well. A missing geometry gives 0 for both.
    if (i != geometry_field_ || length_field_ == kNoField) continue;

    const ComPtr<IGeometry> geometry = GeometryOf(*value);
    const RowName row{.table = item_.name, .id = id};
    const double length = geometry ? LengthOf(geometry->Coordinates()) : 0.0;
    RETURN_IF_FAILED(CheckFiniteMeasure(u"length", length, fields[length_field_].name, row));
    statement.Bind(ParameterOf(length_field_), length);
    if (area_field_ == kNoField) continue;
    const double area = geometry ? AreaOf(geometry->Coordinates()) : 0.0;
    RETURN_IF_FAILED(CheckFiniteMeasure(u"area", area, fields[area_field_].name, row));
    statement.Bind(ParameterOf(area_field_), area);
  }
  return S_OK;
}

HRESULT StoredTable::ReadLastId() {
  if (last_id_) return S_OK;
  Statement last;
  // Takes the greater of the remembered ID and the highest one present: 9 and 6 give 9. An empty
  // table has a null maximum, which would make SQLite's two-argument max null too, so `coalesce`
  // puts `last_id` in its place.
  RETURN_IF_FAILED(database_.First(&last,
                                   "SELECT max(last_id, coalesce((SELECT max(" + id_sql_ + ") FROM " + table_sql_ +
                                       "), last_id)) FROM trellion_items WHERE id = ?",
                                   item_.id));
  last_id_ = last.Integer(0);
  return S_OK;
}

// An update or deletion that matches no row succeeds in SQL, so the count of changed rows is what
// reveals an unknown ID.
HRESULT StoredTable::RequireChange(ObjectId id) const { return database_.Changes() > 0 ? S_OK : NoSuchRow(id); }

HRESULT StoredTable::NoSuchRow(ObjectId id) const {
  return Failure(data_error::kRowNotFound, Format(u"\"%s\" has no row with the object ID %d.", item_.name, id));
}

}  // namespace trellion::gdb
