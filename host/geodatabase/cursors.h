#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/api/tables.h"
#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/table_handle.h"

namespace trellion::gdb {

// The searches take a handle on which reading has started.

HRESULT CountRows(const TableHandle& table, const QueryFilter& filter, std::int32_t* count);
HRESULT SelectIds(const TableHandle& table, const QueryFilter& filter, std::vector<ObjectId>* ids);
HRESULT OpenSearchCursor(const TableHandle& table, const QueryFilter& filter, Recycling recycling,
                         ComPtr<ICursor>* cursor);

/// Reads the rows that a file holds, for a table that does not mirror them yet.
ComPtr<ICursor> MakeFileCursor(TableHandle table, std::unique_ptr<FeatureReader> file, Recycling recycling);
HRESULT CountFeatures(FeatureReader& file, std::int32_t* count);

ComPtr<IInsertCursor> MakeInsertCursor(TableHandle table);

/// The position of a field that must be there.
HRESULT RequireField(const StoredTable& table, StringView name, std::int32_t* index);

}  // namespace trellion::gdb
