#pragma once

#include <memory>
#include <utility>

#include "host/api/workspaces.h"
#include "host/geodatabase/store.h"
#include "platform/object.h"

namespace trellion::gdb {

// The objects that stand for a store and for the items of its catalog.

ComPtr<IWorkspace> WorkspaceOf(Store& store);
HRESULT OpenItem(Store& store, const Item& item, ComPtr<IDataset>* dataset);

/// Null for an item at the top level.
ComPtr<IFeatureDataset> FeatureDatasetOf(Store& store, const Item& item);
/// Removes an item with all that it holds.
HRESULT DeleteItem(Store& store, const Item& item);
HRESULT ChangeSchemaLock(Store& store, SchemaLock lock);

/// What tables, feature datasets and networks have in common.
template <class Interface>
class DatasetBase : public ComObject<Interface> {
 public:
  DatasetBase(Store& store, Item item, ComPtr<ISpatialReference> reference)
      : store_(store.shared_from_this()), item_(std::move(item)), reference_(std::move(reference)) {}

  String Name() const override { return item_.name; }
  DatasetType Type() const override { return item_.type; }
  String CatalogPath() const override { return store_->PathOf(item_); }
  ComPtr<IWorkspace> Workspace() const override { return WorkspaceOf(*store_); }
  ComPtr<IFeatureDataset> FeatureDataset() const override { return FeatureDatasetOf(*store_, item_); }
  ComPtr<ISpatialReference> SpatialReference() const override { return reference_; }
  HRESULT Delete() override { return DeleteItem(*store_, item_); }
  HRESULT ChangeSchemaLock(SchemaLock lock) override { return gdb::ChangeSchemaLock(*store_, lock); }

 protected:
  const std::shared_ptr<Store> store_;
  const Item item_;

 private:
  ComPtr<ISpatialReference> reference_;
};

}  // namespace trellion::gdb
