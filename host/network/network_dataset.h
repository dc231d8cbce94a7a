#pragma once

#include <memory>
#include <string>

#include "host/api/network_dataset.h"
#include "host/network/built_network.h"
#include "host/network/network_record.h"
#include "platform/object.h"

namespace trellion {

/// A network over its entry in a workspace's catalog.
class NetworkDataset final : public ComObject<INetworkDataset, IBuiltNetworkSource> {
 public:
  static HRESULT Open(IStoredNetwork& entry, ComPtr<NetworkDataset>* network);
  /// See `CreateNetworkDataset`.
  static HRESULT Create(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                        ComPtr<NetworkDataset>* network);

  explicit NetworkDataset(IStoredNetwork& entry) : entry_(&entry) {}

  String Name() const override { return entry_->Name(); }
  DatasetType Type() const override { return DatasetType::NetworkDataset; }
  String CatalogPath() const override { return entry_->CatalogPath(); }
  ComPtr<IWorkspace> Workspace() const override { return entry_->Workspace(); }
  ComPtr<IFeatureDataset> FeatureDataset() const override { return entry_->FeatureDataset(); }
  ComPtr<ISpatialReference> SpatialReference() const override { return entry_->SpatialReference(); }
  /// Takes the system junction class with it.
  HRESULT Delete() override;
  HRESULT ChangeSchemaLock(SchemaLock lock) override { return entry_->ChangeSchemaLock(lock); }

  const NetworkDefinition& Definition() const override { return record_.definition; }
  ComPtr<IDENetworkDataset> Element() const override;
  HRESULT OpenSource(StringView name, ComPtr<IFeatureClass>* source) const override;
  BuildState State() override;
  std::int32_t BuildHash() const override;
  HRESULT OpenQuery(ComPtr<INetworkQuery>* query) override;
  HRESULT Build(INetworkBuildProgress* progress) override;
  HRESULT AddSource(NetworkSource source) override;
  HRESULT Upgrade() override;

  HRESULT OpenBuilt(std::shared_ptr<const BuiltNetwork>* built) override;

 private:
  /// Catches up with changes that were made through another object, or rolled back.
  HRESULT Refresh();
  /// Lets `change` work on a copy of the record, and keeps all that it did or nothing.
  template <typename Change>
  HRESULT Modify(const Change& change);

  ComPtr<IStoredNetwork> entry_;
  NetworkRecord record_;
  std::string record_bytes_;  ///< What the catalog held when `record_` was last read or written.
  std::shared_ptr<const BuiltNetwork> built_;
  String built_file_;
};

/// How the data store and the module get network datasets.
class NetworkFactory final : public ComObject<INetworkOpener, INetworkFactory> {
 public:
  HRESULT Open(IStoredNetwork& entry, ComPtr<IDataset>* network) override;
  HRESULT Create(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                 ComPtr<INetworkDataset>* network) override;
};

}  // namespace trellion
