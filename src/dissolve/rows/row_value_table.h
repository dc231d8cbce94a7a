#pragma once

#include <vector>

#include "host/api/bitmap.h"
#include "host/api/tables.h"
#include "src/containers/heap_array.h"

namespace trellion::dissolve {

/// Rows of one table in memory, column by column, found by ID. It is filled, then read, then emptied, any number of
/// times, and grows as it needs to.
class RowValueTable {
 public:
  explicit RowValueTable(FieldDefs fields);

  /// E_UNEXPECTED once a row has been read, until `RemoveAllRows`.
  HRESULT AddRow(const IRowBuffer& row, ObjectId id);
  /// A copy of the row; E_INVALIDARG when there is none with that ID.
  HRESULT GetRow(ObjectId id, ComPtr<IRowBuffer>* row);
  void RemoveAllRows();

 private:
  /// Numbers are kept bare, since a double holds those of every field type exactly. Shapes never change, so they are
  /// shared with the rows that they came from.
  struct Column {
    FieldType type;
    HeapArray<double> numbers;
    LW::Bitmap nulls;
    std::vector<Variant> others;

    bool Append(const Variant& value);
    Variant GetValue(std::int32_t row) const;
  };

  struct RowKey {
    ObjectId id;
    std::int32_t row;
  };

  FieldDefs fields_;
  std::vector<Column> columns_;
  HeapArray<RowKey> keys_;
  bool sorted_ = false;
};

}  // namespace trellion::dissolve
