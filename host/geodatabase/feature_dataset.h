#pragma once

#include <span>
#include <vector>

#include "host/api/workspaces.h"
#include "host/geodatabase/store.h"

namespace trellion::gdb {

ComPtr<IFeatureDataset> MakeFeatureDataset(Store& store, Item item, ComPtr<ISpatialReference> reference);

// Shared with the workspace, for which `feature_dataset` is empty and the whole catalog is searched.

std::vector<DatasetEntry> ListContents(Store& store, StringView feature_dataset);
HRESULT OpenTableIn(Store& store, StringView feature_dataset, StringView name, ComPtr<ITable>* table);
HRESULT OpenNetworkIn(Store& store, StringView feature_dataset, StringView name, ComPtr<IDataset>* network);
/// `reference` is that of the feature dataset.
HRESULT CreateTablesIn(Store& store, StringView feature_dataset, ISpatialReference* reference,
                       std::span<const TableSchema> schemas, std::vector<ComPtr<ITable>>* tables);

}  // namespace trellion::gdb
