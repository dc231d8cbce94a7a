/*
 * Presents an open store as a workspace, through which callers reach its tables, networks, feature
 * datasets, domains and documents. The object shares ownership of the store, and the store points
 * back at the object, so that `WorkspaceOf` can hand out the same one again. Edit sessions and
 * plain transactions run through the same `Begin`, `Commit` and `Abort` of the store, but only
 * sessions are counted, and that count is kept in the store.
 */
#include <memory>
#include <vector>

#include "host/api/catalog.h"
#include "host/geodatabase/dataset_base.h"
#include "host/geodatabase/feature_dataset.h"
#include "host/geodatabase/geopackage.h"
#include "host/geodatabase/schema.h"
#include "host/geodatabase/table.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

class WorkspaceObject final : public ComObject<IWorkspace, IWorkspaceTransaction> {
 public:
  // The store must already be held by a `shared_ptr`, or `shared_from_this` throws.
  explicit WorkspaceObject(Store& store) : store_(store.shared_from_this()) { store_->workspace = this; }
  // Without this the store would go on pointing at a destroyed object, and `WorkspaceOf` would
  // hand it out.
  ~WorkspaceObject() override { store_->workspace = nullptr; }

  String Name() const override { return String(FileName(store_->Path())); }
  DatasetType Type() const override { return DatasetType::Workspace; }
  String CatalogPath() const override { return store_->Path(); }
  // In a const method `this` points to a const object, so the object is given through the pointer
  // that the constructor left in the store.
  ComPtr<IWorkspace> Workspace() const override { return store_->workspace; }
  ComPtr<IFeatureDataset> FeatureDataset() const override { return nullptr; }
  ComPtr<ISpatialReference> SpatialReference() const override { return nullptr; }
  // Qualified with the namespace, because this member hides the function of the same name.
  HRESULT ChangeSchemaLock(SchemaLock lock) override { return gdb::ChangeSchemaLock(*store_, lock); }

  HRESULT Delete() override {
    if (store_->Kind() != StoreKind::Geodatabase) {
      return Failure(E_ACCESSDENIED, Format(u"\"%s\" is no geodatabase, and cannot be deleted.", store_->Path()));
    }
    return store_->Atomically([&] { return RemovePath(store_->Path()); });
  }

  WorkspaceType Kind() const override {
    return store_->MirrorsFiles() ? WorkspaceType::FileSystem : WorkspaceType::LocalDatabase;
  }

  std::vector<DatasetEntry> Contents() const override { return ListContents(*store_, {}); }

  HRESULT OpenTable(StringView name, ComPtr<ITable>* table) override { return OpenTableIn(*store_, {}, name, table); }

  HRESULT OpenNetwork(StringView name, ComPtr<IDataset>* network) override {
    return OpenNetworkIn(*store_, {}, name, network);
  }

  HRESULT CreateTable(StringView name, const FieldDefs& fields, ComPtr<ITable>* table) override {
    return CreateTableItem(*store_, {.name = String(name)}, nullptr, fields, table);
  }

  HRESULT CreateTables(std::span<const TableSchema> schemas, std::vector<ComPtr<ITable>>* tables) override {
    return CreateTablesIn(*store_, {}, nullptr, schemas, tables);
  }

  HRESULT ReplaceTable(StringView name, const FieldDefs& fields, ComPtr<ITable>* table) override {
    return ReplaceTableItem(*store_, *this, name, fields, table);
  }

  HRESULT OpenFeatureDataset(StringView name, ComPtr<IFeatureDataset>* dataset) override {
    dataset->Reset();
    Item item;
    const HRESULT found = store_->Find(name, true, &item);
    RETURN_IF_FAILED(found);
    // `S_FALSE` is a success code, so the check above lets it pass, and a name that is not there
    // must be caught here.
    if (found == S_FALSE) return NotFound(JoinPath(store_->Path(), name));
    ComPtr<IDataset> opened;
    RETURN_IF_FAILED(OpenItem(*store_, item, &opened));
    return Query(opened, dataset);
  }

  HRESULT CreateFeatureDataset(StringView name, ISpatialReference* reference,
                               ComPtr<IFeatureDataset>* dataset) override {
    if (store_->MirrorsFiles()) {
      return Failure(E_FAIL, Format(u"\"%s\" is no geodatabase, and cannot hold a feature dataset.", store_->Path()));
    }
    Item item{0, String(name), DatasetType::FeatureDataset, {}};
    RETURN_IF_FAILED(store_->Atomically([&] {
      // This returns from the lambda only, so a refused name reaches `Atomically` as a failure and
      // nothing is added.
      RETURN_IF_FAILED(CheckNewItem(*store_, item));
      return store_->Add(item, {.reference = reference});
    }));
    return Return(dataset, MakeFeatureDataset(*store_, item, reference));
  }

  bool IsNameTaken(StringView name) const override {
    Item item;
    // Looks among both kinds of name that `Find` tells apart by its flag. The test is for `S_OK`
    // itself, since `S_FALSE` would pass as a success.
    return store_->Find(name, true, &item) == S_OK || store_->Find(name, false, &item) == S_OK;
  }

  String ValidTableName(StringView name) const override { return ValidDatasetName(*store_, name); }
  FieldDefs ValidFields(const FieldDefs& fields) const override { return WithValidNames(*store_, fields); }

  HRESULT StartEditing() override {
    // Counted only once the transaction has begun, so a failed start leaves no session to stop.
    // Sessions nest: after two starts and one stop the count is 1, and `IsBeingEdited` still
    // holds.
    RETURN_IF_FAILED(store_->Begin());
    ++store_->edit_sessions;
    return S_OK;
  }

  HRESULT StopEditing(bool save) override {
    if (!IsBeingEdited()) return Failure(E_UNEXPECTED, u"There is no edit session to stop.");
    // The session is over whatever follows: a failed commit is rolled back, and its own failure is
    // returned, not the result of the rollback.
    --store_->edit_sessions;
    if (!save) return store_->Abort();
    const HRESULT result = store_->Commit();
    if (FAILED(result)) store_->Abort();
    return result;
  }

  bool IsBeingEdited() const override { return store_->edit_sessions > 0; }

  // Leaves the session count alone, so a transaction begun here is ended by the two calls below;
  // `StopEditing` refuses when no session is open.
  HRESULT BeginTransaction() override { return store_->Begin(); }
  HRESULT CommitTransaction() override { return store_->Commit(); }
  HRESULT AbortTransaction() override { return store_->Abort(); }

  std::vector<FieldDomain> Domains() const override {
    std::vector<FieldDomain> domains;
    geopackage::ReadDomains(store_->Database(), &domains);
    return domains;
  }

  HRESULT ReadDocument(StringView kind, StringView name, std::string* bytes) override {
    return store_->ReadDocument(kind, name, bytes);
  }

  HRESULT WriteDocument(StringView kind, StringView name, std::string_view bytes) override {
    return store_->Atomically([&] { return store_->WriteDocument(kind, name, bytes); });
  }

  HRESULT DeleteDocument(StringView kind, StringView name) override {
    return store_->Atomically([&] { return store_->DeleteDocument(kind, name); });
  }

  StringArray DocumentNames(StringView kind) const override {
    StringArray names;
    store_->DocumentNames(kind, &names);
    return names;
  }

 private:
  std::shared_ptr<Store> store_;
};

}  // namespace

ComPtr<IWorkspace> WorkspaceOf(Store& store) {
  // Once the last reference is released, the destructor clears the pointer, and the next call
  // makes a new object.
  return store.workspace ? store.workspace : ComPtr<IWorkspace>(MakeObject<WorkspaceObject>(store));
}

}  // namespace trellion::gdb
