#pragma once

#include <optional>

#include "host/api/dataset.h"
#include "host/api/fields.h"
#include "host/api/tables.h"
#include "host/api/workspaces.h"
#include "platform/com.h"
#include "platform/text.h"

namespace trellion {

/// The workspace that lasts as long as the process.
inline constexpr StringView kMemoryWorkspace = u"in_memory";

/// Whether a catalog path lies in the workspace that lasts as long as the process.
inline bool IsInMemory(StringView path) {
  return EqualsIgnoringCase(path.substr(0, path.find_first_of(u"/\\")), kMemoryWorkspace);
}

/// Opens data by its catalog path, and makes workspaces. The functions below are the handy way to call it.
///
/// A path takes "/" or "\" and is absolute or relative to the working folder: "city.gdb/Transport/Streets",
/// "in_memory/Stops", a folder, "roads.shp", "turns.dbf", "stops.geojson", "places.gpkg/shops". Also stands for the
/// workspace factories (71FE75F0, F173FC16; for scratch workspaces D9652A31, 06DC8E4B).
struct ICatalog : IUnknown {
  static constexpr Guid kIid = "6D1E83B7-F250-49AC-B3D6-28A7C94E0F15"_guid;

  virtual HRESULT Open(StringView path, ComPtr<IDataset>* dataset) = 0;
  virtual std::optional<DatasetType> TypeAt(StringView path) = 0;
  virtual HRESULT CreateGeodatabase(StringView path, ComPtr<IWorkspace>* workspace) = 0;
  virtual HRESULT CreateScratchWorkspace(ComPtr<IWorkspace>* workspace) = 0;
  virtual HRESULT CreateRecordSet(const FieldDefs& fields, ComPtr<ITable>* records) = 0;
  /// Each geodatabase that is opened stays open until every hold has been let go of.
  virtual void HoldGeodatabases() = 0;
  virtual void LetGoOfGeodatabases() = 0;
  /// Closes the geodatabase at `path` now, whatever the holds, as the last connection to it closes: its log is copied
  /// into its file, and the log and the log's index are removed, so that the file alone holds all of it, as a copy of
  /// the file or the folder needs. Fails where anything still refers to it, as a table left open, or the copy fails.
  virtual HRESULT CloseGeodatabase(StringView path) = 0;
};

namespace clsid {
inline constexpr Guid kCatalog = "C47A0E29-81D5-4F3B-96C2-5D0B3E8A71F4"_guid;
}

/// "feature class", "table" and so on.
StringView DatasetTypeName(DatasetType type);

/// `data_error::kNotFound` when nothing is there.
HRESULT OpenDataset(StringView path, ComPtr<IDataset>* dataset);

/// The failure for a dataset that is not, or no longer, there.
HRESULT NotFound(StringView path);
/// The failure for a dataset of another kind than the caller needs.
HRESULT WrongKindOfDataset(const IDataset& dataset);

/// Opens a path as an `IWorkspace`, `IDatasetContainer`, `ITable` and so on; E_NOINTERFACE for another kind.
template <typename Interface>
HRESULT OpenDataset(StringView path, ComPtr<Interface>* result) {
  ComPtr<IDataset> dataset;
  RETURN_IF_FAILED(OpenDataset(path, &dataset));
  *result = As<Interface>(dataset);
  return *result ? S_OK : WrongKindOfDataset(*dataset);
}

/// What is at the path, if anything. Opens no network and leaves no error text.
std::optional<DatasetType> DatasetTypeAt(StringView path);

/// Opens the geodatabase at a path that ends in ".gdb", first making it (and its parent folders) when it is missing.
HRESULT CreateGeodatabase(StringView path, ComPtr<IWorkspace>* workspace);

/// See `ICatalog::CloseGeodatabase`.
HRESULT CloseGeodatabase(StringView path);

/// A fresh geodatabase in the temporary folder, removed when it and all that was opened in it have been released.
HRESULT CreateScratchWorkspace(ComPtr<IWorkspace>* workspace);

/// An empty table in memory, with the given fields under any names; an object ID field comes first when they lack one.
HRESULT CreateRecordSet(const FieldDefs& fields, ComPtr<ITable>* records);

/// While one lives, each geodatabase that is opened stays open, however often it is let go meanwhile, so that a command
/// that looks one up as it validates and again as it executes reads its schema once. Its end closes those that nothing
/// else holds, which copies their logs into their files and waits for the disk: a command ends it before it tells its
/// outcome.
class GeodatabasesHeldOpen {
 public:
  GeodatabasesHeldOpen();
  ~GeodatabasesHeldOpen();
  GeodatabasesHeldOpen(const GeodatabasesHeldOpen&) = delete;
  GeodatabasesHeldOpen& operator=(const GeodatabasesHeldOpen&) = delete;

 private:
  ComPtr<ICatalog> catalog_;
};

/// A record set with a table's fields and those of its rows that the filter selects, under their own object IDs.
HRESULT CopyToRecordSet(ITable& table, const QueryFilter& filter, ComPtr<ITable>* records);

}  // namespace trellion
