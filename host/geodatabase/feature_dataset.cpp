/*
 * Lists, opens and creates the tables and networks of one container in a store's catalog. The
 * feature dataset object passes its own name and spatial reference to the functions below it,
 * while an empty name widens a search to the whole store. A lookup goes through FindIn, and what
 * it does not find there ends in the message that Missing builds.
 */
#include "host/geodatabase/feature_dataset.h"

#include <utility>

#include "host/geodatabase/dataset_base.h"
#include "host/geodatabase/schema.h"
#include "host/geodatabase/stored_network.h"
#include "host/geodatabase/table.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

/// S_FALSE unless the container holds an item of that name.
HRESULT FindIn(Store& store, StringView feature_dataset, StringView name, Item* item) {
  // The name is looked up in the whole store and the container compared afterwards. An item found
  // in another feature dataset gives S_FALSE with the item already filled in, so callers must test
  // for S_OK before they use it. A failure passes through as it is.
  const HRESULT found = store.Find(name, false, item);
  return found != S_OK || feature_dataset.empty() || item->feature_dataset == feature_dataset ? found : S_FALSE;
}

HRESULT Missing(HRESULT result, StringView kind, const Store& store, StringView feature_dataset, StringView name) {
  const String place = feature_dataset.empty() ? store.Path() : JoinPath(store.Path(), feature_dataset);
  return Failure(result, Format(u"There is no %s \"%s\" in \"%s\".", kind, name, place));
}

class FeatureDatasetObject final : public DatasetBase<IFeatureDataset> {
 public:
  using DatasetBase::DatasetBase;

  std::vector<DatasetEntry> Contents() const override { return ListContents(*store_, item_.name); }

  HRESULT OpenTable(StringView name, ComPtr<ITable>* table) override {
    return OpenTableIn(*store_, item_.name, name, table);
  }

  HRESULT OpenNetwork(StringView name, ComPtr<IDataset>* network) override {
    return OpenNetworkIn(*store_, item_.name, name, network);
  }

  HRESULT CreateTable(StringView name, const FieldDefs& fields, ComPtr<ITable>* table) override {
    // The temporary ComPtr lives until the full expression ends, so the raw pointer stays valid
    // during the call.
    return CreateTableItem(*store_, {.name = String(name), .feature_dataset = item_.name}, SpatialReference().Get(),
                           fields, table);
  }

  HRESULT CreateTables(std::span<const TableSchema> schemas, std::vector<ComPtr<ITable>>* tables) override {
    return CreateTablesIn(*store_, item_.name, SpatialReference().Get(), schemas, tables);
  }

  HRESULT ReplaceTable(StringView name, const FieldDefs& fields, ComPtr<ITable>* table) override {
    return ReplaceTableItem(*store_, *this, name, fields, table);
  }

  HRESULT AddNetwork(StringView name, std::string_view definition, ComPtr<IStoredNetwork>* entry) override {
    // The steps form one unit because the item enters the catalog before its definition is
    // written.
    return store_->Atomically([&] {
      Item item{0, String(name), DatasetType::NetworkDataset, item_.name};
      RETURN_IF_FAILED(CheckNewItem(*store_, item));
      // The item is moved only after this call, which still reads it.
      RETURN_IF_FAILED(store_->Add(item, {.reference = SpatialReference()}));
      *entry = MakeStoredNetwork(*store_, std::move(item), SpatialReference());
      return (*entry)->WriteDefinition(definition);
    });
  }
};

}  // namespace

ComPtr<IFeatureDataset> MakeFeatureDataset(Store& store, Item item, ComPtr<ISpatialReference> reference) {
  return MakeObject<FeatureDatasetObject>(store, std::move(item), std::move(reference));
}

std::vector<DatasetEntry> ListContents(Store& store, StringView feature_dataset) {
  std::vector<DatasetEntry> entries;
  store.Contents(feature_dataset, &entries);
  return entries;
}

HRESULT OpenTableIn(Store& store, StringView feature_dataset, StringView name, ComPtr<ITable>* table) {
  // Cleared first, so that a failed lookup does not leave the caller's earlier table in place.
  table->Reset();
  Item item;
  const HRESULT found = FindIn(store, feature_dataset, name, &item);
  RETURN_IF_FAILED(found);
  // S_FALSE is a success code and gets past RETURN_IF_FAILED, hence the test for S_OK. An item of
  // another kind, such as a network, is reported as missing too.
  if (found == S_OK && item.IsTable()) return OpenTableItem(store, item, table);
  return Missing(data_error::kNotFound, u"table or feature class", store, feature_dataset, name);
}

HRESULT OpenNetworkIn(Store& store, StringView feature_dataset, StringView name, ComPtr<IDataset>* network) {
  network->Reset();
  Item item;
  const HRESULT found = FindIn(store, feature_dataset, name, &item);
  RETURN_IF_FAILED(found);
  // The type is checked here because OpenItem would also open a table or a feature dataset.
  if (found == S_OK && item.type == DatasetType::NetworkDataset) return OpenItem(store, item, network);
  return Missing(data_error::kNetworkNotFound, u"network", store, feature_dataset, name);
}

HRESULT CreateTablesIn(Store& store, StringView feature_dataset, ISpatialReference* reference,
                       std::span<const TableSchema> schemas, std::vector<ComPtr<ITable>>* tables) {
  std::vector<NewTable> wanted;
  for (const TableSchema& schema : schemas) {
    // Only the address of the fields is kept, so schema must be a reference to the caller's
    // element; a copy would be gone before CreateTableItems reads it.
    wanted.push_back({{.name = schema.name, .feature_dataset = String(feature_dataset)}, &schema.fields});
  }
  return CreateTableItems(store, wanted, reference, tables);
}

}  // namespace trellion::gdb
