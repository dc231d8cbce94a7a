#pragma once

#include "host/api/tables.h"
#include "host/geodatabase/store.h"

namespace trellion::gdb {

/// The table answers `IFeatureClass` when it has a geometry field.
HRESULT OpenTableItem(Store& store, const Item& item, ComPtr<ITable>* table);
/// `OpenTableItem` for a table just made from `definition`, as `Store::OpenNewTable`.
HRESULT OpenNewTableItem(Store& store, const Item& item, Definition definition, ComPtr<ITable>* table);

}  // namespace trellion::gdb
