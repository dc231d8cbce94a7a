/*
 * Keeps rows in memory by column and hands them back by ID as separate buffers. AddRow appends to
 * each column and records the ID with its position. The first GetRow sorts these keys, after which
 * adding is refused until RemoveAllRows. The columns are never reordered, so a position stays
 * valid after the sort.
 */
#include "src/dissolve/rows/row_value_table.h"

#include <algorithm>
#include <utility>

#include "src/dissolve/rows/temp_row_buffer.h"

namespace trellion::dissolve {

RowValueTable::RowValueTable(FieldDefs fields) : fields_(std::move(fields)) {
  for (const FieldDef& field : fields_) columns_.push_back({field.type, HeapArray<double>(), LW::Bitmap(), {}});
}

HRESULT RowValueTable::AddRow(const IRowBuffer& row, ObjectId id) {
  if (id < 0 || row.Fields().Count() != fields_.Count()) return E_INVALIDARG;
  // A key appended now would break the order that the binary search in GetRow depends on.
  if (sorted_) return E_UNEXPECTED;
  std::int32_t field = 0;
  for (Column& column : columns_) {
    if (!column.Append(row.Value(field++))) return E_OUTOFMEMORY;
  }
  return keys_.Add({id, keys_.Count()}) ? S_OK : E_OUTOFMEMORY;
}

HRESULT RowValueTable::GetRow(ObjectId id, ComPtr<IRowBuffer>* row) {
  // IDs 7 and 3, added in that order, give the keys (7, 0) and (3, 1). Sorted, (3, 1) comes first,
  // and a search for 3 still reads position 1 of the columns.
  if (!std::exchange(sorted_, true)) std::ranges::sort(keys_, {}, &RowKey::id);
  const RowKey* key = std::ranges::lower_bound(keys_, id, {}, &RowKey::id);
  if (key == keys_.end() || key->id != id) return E_INVALIDARG;

  const auto copy = MakeObject<TempRowBuffer>();
  RETURN_IF_FAILED(copy->InitializeFields(&fields_));
  std::int32_t field = 0;
  for (const Column& column : columns_) RETURN_IF_FAILED(copy->SetValue(field++, column.GetValue(key->row)));
  return Return(row, copy);
}

void RowValueTable::RemoveAllRows() {
  for (Column& column : columns_) {
    column.numbers.Truncate(0);
    column.nulls = LW::Bitmap();
    column.others.clear();
  }
  keys_.Truncate(0);
  sorted_ = false;
}

bool RowValueTable::Column::Append(const Variant& value) {
  if (!IsNumeric(type)) {
    others.push_back(value);
    return true;
  }
  // The null is marked before the number is added, while Count() is still the index of this value.
  // A zero is stored in its place to keep the positions in step.
  if (!value.HasValue()) nulls.Set(numbers.Count());
  return numbers.Add(value.ToDouble().value_or(0));
}

Variant RowValueTable::Column::GetValue(std::int32_t row) const {
  if (!IsNumeric(type)) return others[static_cast<std::size_t>(row)];
  if (nulls.Get(row)) return Variant::Null();
  const double number = numbers[static_cast<std::size_t>(row)];
  // Numbers go back to the type of their field, so that a reader gets a 16-bit integer from a
  // Short field and not a double.
  switch (type) {
    case FieldType::Short:
      return static_cast<std::int16_t>(number);
    case FieldType::Long:
      return static_cast<std::int32_t>(number);
    case FieldType::Float:
      return static_cast<float>(number);
    default:
      return number;
  }
}

}  // namespace trellion::dissolve
