/*
 * Turns catalog items into host objects and deletes them through the store. OpenItem picks the
 * object by the item's kind, and DeleteItem calls itself for the members of a feature dataset
 * before it removes the dataset. Both hand a failure straight back to the caller.
 */
#include "host/geodatabase/dataset_base.h"

#include <vector>

#include "host/geodatabase/feature_dataset.h"
#include "host/geodatabase/stored_network.h"
#include "host/geodatabase/table.h"
#include "platform/activation.h"

namespace trellion::gdb {

HRESULT OpenItem(Store& store, const Item& item, ComPtr<IDataset>* dataset) {
  if (item.IsTable()) {
    ComPtr<ITable> table;
    RETURN_IF_FAILED(OpenTableItem(store, item, &table));
    return Return(dataset, table);
  }
  // Tables have returned above. The other kinds need the spatial reference from their definition,
  // and whatever is not a feature dataset is opened as a network.
  Definition definition;
  RETURN_IF_FAILED(store.ReadDefinition(item, &definition));
  if (item.type == DatasetType::FeatureDataset) {
    return Return(dataset, MakeFeatureDataset(store, item, definition.reference));
  }
  ComPtr<INetworkOpener> opener;
  RETURN_IF_FAILED(Create(clsid::kNetworkOpener, &opener));
  return opener->Open(*MakeStoredNetwork(store, item, definition.reference), dataset);
}

ComPtr<IFeatureDataset> FeatureDatasetOf(Store& store, const Item& item) {
  ComPtr<IFeatureDataset> dataset;
  if (!item.feature_dataset.empty()) WorkspaceOf(store)->OpenFeatureDataset(item.feature_dataset, &dataset);
  return dataset;
}

HRESULT DeleteItem(Store& store, const Item& item) {
  return store.Atomically([&] {
    if (item.type == DatasetType::FeatureDataset) {
      std::vector<Item> items;
      // The list is a copy taken before anything is removed, so the loop does not walk a catalog
      // that changes under it.
      RETURN_IF_FAILED(store.List(&items));
      for (const Item& member : items) {
        if (member.feature_dataset == item.name) RETURN_IF_FAILED(DeleteItem(store, member));
      }
    }
    Definition definition;
    RETURN_IF_FAILED(store.ReadDefinition(item, &definition));
    RETURN_IF_FAILED(store.RequireWritable(item, definition));
    RETURN_IF_FAILED(store.NoteUnsaved(definition));
    if (item.type == DatasetType::NetworkDataset) RETURN_IF_FAILED(DeleteNetworkContents(store, item));
    return store.Remove(item);
  });
}

HRESULT ChangeSchemaLock(Store& store, SchemaLock lock) {
  return lock == SchemaLock::Exclusive ? store.StartWriting() : store.Settle();
}

}  // namespace trellion::gdb
