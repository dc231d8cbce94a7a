#pragma once

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "host/api/workspaces.h"
#include "src/services/route_data/conversions.h"

namespace trellion::route_data {

/// Fills one new table of the route data.
class TableWriter {
 public:
  /// Fields of the table, by position, with what goes into each.
  using Columns = std::vector<std::pair<std::int32_t, Conversion>>;

  HRESULT Create(IWorkspace& workspace, StringView name, const FieldDefs& fields) {
    RETURN_IF_FAILED(workspace.CreateTable(name, fields, &table_));
    row_ = table_->CreateRowBuffer();
    return table_->OpenInsertCursor(&inserts_);
  }

  /// Finds the fields by name, and adds them to `columns`.
  Columns Map(std::initializer_list<std::pair<StringView, Conversion>> conversions, Columns columns = {}) const {
    for (const auto& [field, conversion] : conversions) columns.emplace_back(row_->Fields().Find(field), conversion);
    return columns;
  }

  /// The next row's values. Those that are not put again stay as they were in the row before.
  HRESULT Put(const Columns& columns, const IRow& source) {
    for (const auto& [index, convert] : columns) RETURN_IF_FAILED(row_->SetValue(index, convert(source)));
    return S_OK;
  }

  HRESULT Insert(std::optional<ObjectId> id = std::nullopt) {
    return id ? inserts_->InsertWithId(*row_, *id) : inserts_->Insert(*row_);
  }

  HRESULT Flush() { return inserts_->Flush(); }

  enum class Ids { New, Kept };

  /// Writes a row for each row of `source`.
  HRESULT WriteAll(ITable& source, const Columns& columns, Ids ids) {
    RETURN_IF_FAILED(ForEachRow(source, {}, [&](const IRow& row) {
      RETURN_IF_FAILED(Put(columns, row));
      return ids == Ids::Kept ? Insert(row.Id()) : Insert();
    }));
    return Flush();
  }

 private:
  ComPtr<ITable> table_;
  ComPtr<IRowBuffer> row_;
  ComPtr<IInsertCursor> inserts_;
};

}  // namespace trellion::route_data
