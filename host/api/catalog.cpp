/*
 * Turns calls to the catalog object into plain functions, so that callers need not create one
 * themselves. Functions that return an HRESULT straight from the catalog share one template, which
 * creates a catalog for that call alone. The guard class instead keeps its catalog as a member, so
 * the hold is ended on the object that began it.
 */
#include "host/api/catalog.h"

#include "platform/activation.h"

namespace trellion {
namespace {

template <class Method, class... Arguments>
HRESULT CallCatalog(Method method, const Arguments&... arguments) {
  ComPtr<ICatalog> catalog;
  RETURN_IF_FAILED(Create(clsid::kCatalog, &catalog));
  return ((*catalog).*method)(arguments...);
}

}  // namespace

StringView DatasetTypeName(DatasetType type) {
  switch (type) {
    case DatasetType::Workspace:
      return u"workspace";
    case DatasetType::FeatureDataset:
      return u"feature dataset";
    case DatasetType::FeatureClass:
      return u"feature class";
    case DatasetType::Table:
      return u"table";
    case DatasetType::NetworkDataset:
      return u"network dataset";
  }
  // Reached only by a value outside the enumerators, which gets an empty name.
  return {};
}

HRESULT OpenDataset(StringView path, ComPtr<IDataset>* dataset) { return CallCatalog(&ICatalog::Open, path, dataset); }

HRESULT NotFound(StringView path) { return Failure(data_error::kNotFound, Concat(u"\"", path, u"\" does not exist.")); }

HRESULT WrongKindOfDataset(const IDataset& dataset) {
  // For a feature dataset at "/data/city.gdb/Transport" the text reads: "/data/city.gdb/Transport"
  // is a feature dataset, which cannot be used here. A record set has no path, so its quotes stay
  // empty.
  return Failure(E_NOINTERFACE, Concat(u"\"", dataset.CatalogPath(), u"\" is a ", DatasetTypeName(dataset.Type()),
                                       u", which cannot be used here."));
}

std::optional<DatasetType> DatasetTypeAt(StringView path) {
  const auto catalog = Create<ICatalog>(clsid::kCatalog);
  // A catalog that cannot be created gives the same answer as a path with nothing there.
  return catalog ? catalog->TypeAt(path) : std::nullopt;
}

HRESULT CreateGeodatabase(StringView path, ComPtr<IWorkspace>* workspace) {
  return CallCatalog(&ICatalog::CreateGeodatabase, path, workspace);
}

HRESULT CloseGeodatabase(StringView path) { return CallCatalog(&ICatalog::CloseGeodatabase, path); }

HRESULT CreateScratchWorkspace(ComPtr<IWorkspace>* workspace) {
  return CallCatalog(&ICatalog::CreateScratchWorkspace, workspace);
}

HRESULT CreateRecordSet(const FieldDefs& fields, ComPtr<ITable>* records) {
  return CallCatalog(&ICatalog::CreateRecordSet, fields, records);
}

GeodatabasesHeldOpen::GeodatabasesHeldOpen() : catalog_(Create<ICatalog>(clsid::kCatalog)) {
  if (catalog_) catalog_->HoldGeodatabases();
}

GeodatabasesHeldOpen::~GeodatabasesHeldOpen() {
  // Skipped when the constructor got no catalog, since no hold was taken then.
  if (catalog_) catalog_->LetGoOfGeodatabases();
}

HRESULT CopyToRecordSet(ITable& table, const QueryFilter& filter, ComPtr<ITable>* records) {
  ComPtr<ITable> copy;
  ComPtr<IInsertCursor> cursor;
  RETURN_IF_FAILED(CreateRecordSet(table.Fields(), &copy));
  RETURN_IF_FAILED(copy->OpenInsertCursor(&cursor));
  // Rows keep their IDs: if the filter selects rows 3 and 7, the copy holds 3 and 7, not 1 and 2.
  RETURN_IF_FAILED(ForEachRow(table, filter, [&](IRow& row) { return cursor->InsertWithId(row, row.Id()); }));
  // Comes before the hand-over, so a failure to write the last rows is returned in place of an
  // incomplete copy.
  RETURN_IF_FAILED(cursor->Flush());
  return Return(records, copy);
}

}  // namespace trellion
