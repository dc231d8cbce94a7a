#pragma once

#include "host/api/workspaces.h"
#include "host/geodatabase/store.h"

namespace trellion::gdb {

ComPtr<IStoredNetwork> MakeStoredNetwork(Store& store, Item item, ComPtr<ISpatialReference> reference);

/// Removes a network's definition and, once the transaction is saved, its graph file.
HRESULT DeleteNetworkContents(Store& store, const Item& network);

}  // namespace trellion::gdb
