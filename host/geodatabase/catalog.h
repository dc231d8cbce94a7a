#pragma once

#include <optional>

#include "host/api/catalog.h"
#include "platform/object.h"

namespace trellion::gdb {

/// A path that leads into a geodatabase or the memory workspace, whether or not anything is there.
struct DatabasePath {
  String workspace;
  /// None for the workspace, else a dataset's name, or a feature dataset's and that of one in it.
  StringArray names;
};

std::optional<DatabasePath> SplitDatabasePath(StringView path);

class Catalog final : public ComObject<ICatalog> {
 public:
  HRESULT Open(StringView path, ComPtr<IDataset>* dataset) override;
  std::optional<DatasetType> TypeAt(StringView path) override;
  HRESULT CreateGeodatabase(StringView path, ComPtr<IWorkspace>* workspace) override;
  HRESULT CreateScratchWorkspace(ComPtr<IWorkspace>* workspace) override;
  HRESULT CreateRecordSet(const FieldDefs& fields, ComPtr<ITable>* records) override;
  void HoldGeodatabases() override;
  void LetGoOfGeodatabases() override;
  HRESULT CloseGeodatabase(StringView path) override;
};

}  // namespace trellion::gdb
