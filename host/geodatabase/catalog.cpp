/*
 * Leads a catalog path to a store and, where the path goes further, to one item in it, then opens,
 * types or creates what is there. `Locate` splits the path with `SplitDatabasePath`: one that has
 * a .gdb step or starts at the memory workspace is looked up in a database, any other among
 * folders and files. Both ways fill a `Place`, whose store must be set before `FindItem` can
 * search it. A place left without an item stands for the workspace, and `Open` and `TypeAt` rely
 * on that.
 */
#include "host/geodatabase/catalog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/api/catalog.h"
#include "host/geodatabase/dataset_base.h"
#include "host/geodatabase/files/geopackage_reader.h"
#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/open_stores.h"
#include "host/geodatabase/schema.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr StringView kGeodatabaseEnding = u".gdb";

/// What a catalog path leads to.
struct Place {
  std::shared_ptr<Store> store;
  std::optional<Item> item;  ///< None for the workspace itself.
};

// The file inside decides, not the folder's ending, so a folder "a.gdb" without it is no
// geodatabase.
bool HoldsDatabase(StringView folder) { return PathExists(JoinPath(folder, kDatabaseFile)); }

HRESULT NotAGeodatabase(StringView folder) {
  if (IsEmptyFolder(folder)) {
    return Failure(E_FAIL, Format(u"\"%s\" is an empty folder, and holds no geodatabase yet: a copy into it, or a run "
                                  u"with it as the workspace, makes one there.",
                                  folder));
  }
  if (!IsFolder(folder)) {
    return Failure(E_FAIL, Format(u"\"%s\" is a file, not a folder, so it is not a Trellion geodatabase, which is a "
                                  u"folder that holds %s.",
                                  folder, kDatabaseFile));
  }
  return Failure(E_FAIL, Format(u"\"%s\" is not a Trellion geodatabase: it has no %s.", folder, kDatabaseFile));
}

/// Finds the item that has exactly this place, so that a path never stands for a namesake elsewhere.
HRESULT FindItem(Place& place, StringView feature_dataset, StringView name, StringView path) {
  Item item;
  // S_FALSE means that nothing was found, so starting from it goes straight to the second lookup
  // when a feature dataset is given.
  HRESULT found = feature_dataset.empty() ? place.store->Find(name, true, &item) : S_FALSE;
  if (found == S_FALSE) found = place.store->Find(name, false, &item);
  RETURN_IF_FAILED(found);
  if (found == S_FALSE) return NotFound(path);
  // A namesake does not count: if "roads" is asked for without a feature dataset and the item
  // found lies in "streets", the error offers that item's path instead.
  if (EqualsIgnoringCase(item.feature_dataset, feature_dataset)) return Return(&place.item, item);
  return Failure(data_error::kNotFound,
                 Format(u"\"%s\" does not exist. Did you mean \"%s\"?", path, place.store->PathOf(item)));
}

HRESULT LocateInDatabase(const DatabasePath& parts, StringView path, Place& place) {
  if (parts.workspace == kMemoryWorkspace) {
    RETURN_IF_FAILED(ShareMemoryStore(&place.store));
  } else if (HoldsDatabase(parts.workspace)) {
    RETURN_IF_FAILED(ShareGeodatabase(parts.workspace, &place.store));
  } else {
    return PathExists(parts.workspace) ? NotAGeodatabase(parts.workspace) : NotFound(parts.workspace);
  }
  // "a.gdb/streets/roads" has two names, the feature dataset first. With none the item stays
  // empty, and more than two cannot be a place.
  switch (parts.names.size()) {
    case 0:
      return S_OK;
    case 1:
      return FindItem(place, {}, parts.names[0], path);
    case 2:
      return FindItem(place, parts.names[0], parts.names[1], path);
    default:
      return NotFound(path);
  }
}

/// A table that a GeoPackage lists is there, though it holds data of a kind that is not read as rows, such as tiles.
HRESULT UnreadContent(StringView file, StringView name, HRESULT not_found) {
  for (const auto& [table, kind] : GeoPackageContents(file)) {
    // Features and attributes are read as rows, so for a table of these kinds the error already at
    // hand is the right one.
    if (!EqualsIgnoringCase(table, name) || kind == u"features" || kind == u"attributes") continue;
    // The earlier error is taken back before another one replaces it.
    TakeErrorInfo(not_found);
    return Failure(E_FAIL, Format(u"The table \"%s\" of \"%s\" holds data of the kind \"%s\", which is not read as a "
                                  u"table or a feature class.",
                                  table, file, kind));
  }
  return not_found;
}

HRESULT LocateAmongFiles(const String& path, Place& place) {
  if (IsFolder(path)) return ShareFolder(path, &place.store);
  // A folder's table that is a file of its own goes on to the steps below, which find it as an
  // item of its folder.
  if (PathExists(path) && !IsFolderTable(path)) {
    std::vector<DatasetEntry> layers;
    RETURN_IF_FAILED(ShareVectorFile(path, &place.store));
    RETURN_IF_FAILED(place.store->Contents({}, &layers));
    // A file with a single layer stands for that layer; with none or several, the path means the
    // whole file as a workspace.
    return layers.size() == 1 ? FindItem(place, {}, layers[0].name, path) : S_OK;
  }
  // A table of a file may hold a slash in its name, as "roads/2020", so the file is the nearest step that is there.
  StringView file = ParentPath(path);
  while (!FileName(file).empty() && !PathExists(file)) file = ParentPath(file);
  if (FileName(file).empty()) return NotFound(path);
  if (IsFolder(file)) {
    // Only the last step may be a table of a folder. For "/data/none/roads" where just "/data" is
    // there, the lengths 5 and 10 differ, so a step between is missing. Lengths are enough, as
    // both are beginnings of one path.
    if (file.size() != ParentPath(path).size()) return NotFound(path);
    RETURN_IF_FAILED(ShareFolder(file, &place.store));
    return FindItem(place, {}, FileName(path), path);
  }
  // One more than the file's length skips the slash: in "/data/a.gpkg/roads/2020" the file has 12
  // characters, and the name from 13 on is "roads/2020".
  const StringView name = StringView(path).substr(file.size() + 1);
  RETURN_IF_FAILED(ShareVectorFile(file, &place.store));
  const HRESULT found = FindItem(place, {}, name, path);
  return found == data_error::kNotFound ? UnreadContent(file, name, found) : found;
}

HRESULT Locate(StringView path, Place& place) {
  // Refused before the path is made absolute and looked for among files.
  if (Trim(path).empty() || PathIsURL(path)) return NotFound(path);
  const std::optional<DatabasePath> parts = SplitDatabasePath(path);
  return parts ? LocateInDatabase(*parts, path, place) : LocateAmongFiles(AbsolutePath(path), place);
}

/// Made beside its place and renamed, so that nobody sees half a geodatabase.
HRESULT WriteGeodatabase(const String& path) {
  RETURN_IF_FAILED(CheckGeodatabasePathLength(u"create", path, 1));
  RETURN_IF_FAILED(CreateFolders(ParentPath(path)));
  // In the same parent folder as the geodatabase to be, so that the last step is a mere rename.
  const ScratchFolder staging(ParentPath(path));
  RETURN_IF_FAILED(staging.Unmade(u"create", path));
  const String staged = JoinPath(staging.Path(), FileName(path));
  RETURN_IF_FAILED(NamingPlace(Store::CreateDatabase(staged), staged, path));
  // Not returned at once: what is at the path afterwards decides, and a failed rename matters only
  // if nothing is there.
  const HRESULT renamed = RenamePath(staged, path);
  if (HoldsDatabase(path)) return S_OK;  // Ours, or that of a process that was quicker.
  return PathExists(path) ? NotAGeodatabase(path) : renamed;
}

}  // namespace

std::optional<DatabasePath> SplitDatabasePath(StringView path) {
  const StringArray steps = DelimitedList(ReplaceAll(path, u"\\", u"/"), u'/');
  // The prefix alone would also accept a longer first step, so the whole step is compared too.
  if (StartsWithIgnoringCase(path, kMemoryWorkspace) && EqualsIgnoringCase(steps[0], kMemoryWorkspace)) {
    // Gives the workspace in the constant's own spelling, whatever case the path had, as
    // `LocateInDatabase` and `CreateGeodatabase` compare it exactly.
    return DatabasePath{String(kMemoryWorkspace), {steps.begin() + 1, steps.end()}};
  }
  // Walked from the end with views, so that a path of many steps costs its length and not its square.
  const String absolute = AbsolutePath(path);
  StringArray names;
  // The last .gdb step wins, so "/a.gdb/b.gdb/roads" leads into "/a.gdb/b.gdb". Names are gathered
  // from the end: "/data/a.gdb/streets/roads" gives "roads", "streets", which are then turned
  // round.
  for (StringView workspace = absolute; !FileName(workspace).empty(); workspace = ParentPath(workspace)) {
    if (EndsWithIgnoringCase(workspace, kGeodatabaseEnding)) {
      std::reverse(names.begin(), names.end());
      return DatabasePath{String(workspace), std::move(names)};
    }
    names.emplace_back(FileName(workspace));
  }
  return std::nullopt;
}

HRESULT Catalog::Open(StringView path, ComPtr<IDataset>* dataset) {
  dataset->Reset();
  Place place;
  RETURN_IF_FAILED(Locate(path, place));
  return place.item ? OpenItem(*place.store, *place.item, dataset) : Return(dataset, WorkspaceOf(*place.store));
}

// Any failure, not only a missing path, gives no type. Its error is taken back, as the caller gets
// an answer and no failed result.
std::optional<DatasetType> Catalog::TypeAt(StringView path) {
  Place place;
  if (const HRESULT result = Locate(path, place); FAILED(result)) {
    TakeErrorInfo(result);
    return std::nullopt;
  }
  return place.item ? place.item->type : DatasetType::Workspace;
}

HRESULT Catalog::CreateGeodatabase(StringView path, ComPtr<IWorkspace>* workspace) {
  const std::optional<DatabasePath> parts = SplitDatabasePath(path);
  if (!parts || !parts->names.empty()) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" cannot be a geodatabase, whose name must end in .gdb.", path));
  }
  // A geodatabase that is already there is no error: it is opened as it is. The memory workspace
  // has no folder to write.
  if (parts->workspace != kMemoryWorkspace && !HoldsDatabase(parts->workspace)) {
    RETURN_IF_FAILED(WriteGeodatabase(parts->workspace));
  }
  Place place;
  RETURN_IF_FAILED(LocateInDatabase(*parts, path, place));
  return Return(workspace, WorkspaceOf(*place.store));
}

HRESULT Catalog::CreateScratchWorkspace(ComPtr<IWorkspace>* workspace) {
  std::shared_ptr<Store> store;
  RETURN_IF_FAILED(MakeScratchStore(&store));
  return Return(workspace, WorkspaceOf(*store));
}

HRESULT Catalog::CreateRecordSet(const FieldDefs& fields, ComPtr<ITable>* records) {
  std::shared_ptr<Store> store;
  RETURN_IF_FAILED(OpenStore(StoreKind::RecordSet, {}, &store));
  return CreateTableItem(*store, {.name = u"Records"}, nullptr, fields, records);
}

// Without `gdb::` the name would find this method itself, which would then call itself without
// end. The same goes for the two below.
void Catalog::HoldGeodatabases() { gdb::HoldGeodatabases(); }

void Catalog::LetGoOfGeodatabases() { gdb::LetGoOfGeodatabases(); }

HRESULT Catalog::CloseGeodatabase(StringView path) { return gdb::CloseGeodatabase(path); }

}  // namespace trellion::gdb
