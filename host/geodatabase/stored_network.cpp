/*
 * Keeps a network in two places: a definition document, stored in the database under the item's
 * ID, and a graph file whose name stands in the item's catalog definition. Writes run inside the
 * store's transactions, so that the document and the file name are undone together with whatever
 * else fails. A replaced or deleted graph file is left in place at first, and a sweep takes it
 * away after the transaction.
 */
#include "host/geodatabase/stored_network.h"

#include <utility>

#include "host/api/catalog.h"
#include "host/geodatabase/dataset_base.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr StringView kDefinitionKind = u"network definition";

class StoredNetwork final : public DatasetBase<IStoredNetwork> {
 public:
  using DatasetBase::DatasetBase;

  HRESULT ReadDefinition(std::string* bytes) override {
    const HRESULT found = store_->ReadDocument(kDefinitionKind, ToString(item_.id), bytes);
    return found == S_FALSE ? NotFound(CatalogPath()) : found;
  }

  // The catalog definition is read only to see that the item still exists; without that, a
  // document could be left under the ID of a deleted network.
  HRESULT WriteDefinition(std::string_view bytes) override {
    return store_->Atomically([&] {
      Definition still_there;
      RETURN_IF_FAILED(store_->ReadDefinition(item_, &still_there));
      return store_->WriteDocument(kDefinitionKind, ToString(item_.id), bytes);
    });
  }

  // The result is empty both for a network that has no graph yet and for one whose definition
  // cannot be read.
  String GraphFile() const override {
    Definition definition;
    const bool has_graph = SUCCEEDED(store_->ReadDefinition(item_, &definition)) && !definition.file.empty();
    return has_graph ? JoinPath(store_->FileFolder(), definition.file) : String();
  }

  HRESULT ReplaceGraphFile(String* path) override {
    if (!store_->IsBracketed()) return Failure(E_UNEXPECTED, u"A network's graph is replaced inside a transaction.");
    Definition definition;
    Statement random;
    // The write lock comes before the read, so that no other writer can change the definition
    // between its reading and its writing back.
    RETURN_IF_FAILED(store_->StartWriting());
    RETURN_IF_FAILED(store_->ReadDefinition(item_, &definition));
    RETURN_IF_FAILED(store_->Database().First(&random, "SELECT lower(hex(randomblob(8)))"));
    // Each replacement gets a new name, for item 12 "network-12-", 16 hexadecimal digits and
    // ".graph". The old file is thus not overwritten and still serves if the transaction is rolled
    // back.
    definition.file = Format(u"network-%d-%s.%s", item_.id, random.Text(0), kGraphExtension);
    store_->SweepFilesLater();
    RETURN_IF_FAILED(store_->WriteDefinition(item_, definition));
    const String file = JoinPath(store_->FileFolder(), definition.file);
    // The build writes a draft first, named as the graph file with ".partial" after it, which becomes the file.
    store_->Database().CountFileOfTransaction(ToUtf8(file));
    store_->Database().CountFileOfTransaction(ToUtf8(file) + ".partial");
    return Return(path, file);
  }
};

}  // namespace

ComPtr<IStoredNetwork> MakeStoredNetwork(Store& store, Item item, ComPtr<ISpatialReference> reference) {
  return MakeObject<StoredNetwork>(store, std::move(item), std::move(reference));
}

HRESULT DeleteNetworkContents(Store& store, const Item& network) {
  store.SweepFilesLater();
  return store.DeleteDocument(kDefinitionKind, ToString(network.id));
}

}  // namespace trellion::gdb
