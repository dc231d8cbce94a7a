#pragma once

#include <cstdint>
#include <vector>

#include "host/api/tables.h"
#include "host/geodatabase/table_handle.h"

namespace trellion::gdb {

// The searches take a handle on which reading has started.

HRESULT CountRows(const TableHandle& table, const QueryFilter& filter, std::int32_t* count);
HRESULT SelectIds(const TableHandle& table, const QueryFilter& filter, std::vector<ObjectId>* ids);
HRESULT OpenSearchCursor(const TableHandle& table, const QueryFilter& filter, Recycling recycling,
                         ComPtr<ICursor>* cursor);

ComPtr<IInsertCursor> MakeInsertCursor(TableHandle table);

/// The position of a field that must be there.
HRESULT RequireField(const StoredTable& table, StringView name, std::int32_t* index);

}  // namespace trellion::gdb
