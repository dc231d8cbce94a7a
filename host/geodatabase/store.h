#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/workspaces.h"
#include "host/geodatabase/item.h"
#include "host/geodatabase/sqlite.h"
#include "host/geodatabase/stored_table.h"
#include "platform/files.h"

namespace trellion::gdb {

class FeatureReader;

inline constexpr StringView kDatabaseFile = u"data.gpkg";
inline constexpr StringView kGraphExtension = u"graph";

/// S_OK where SQLite takes whole the path of the database file of the geodatabase `folder`, and of its log, as it opens
/// it where it stands or, with `scratch_folders` above 0, as it makes it in that many scratch folders, one in another,
/// beside its place; else "Cannot <action> <folder>": its path is too long, with its length and the longest that may be
/// given. Beyond that SQLite cannot open the file, and says so only as "unable to open database file".
HRESULT CheckGeodatabasePathLength(StringView action, StringView folder, std::size_t scratch_folders = 0);

enum class StoreKind { Geodatabase, Scratch, Memory, RecordSet, Folder, VectorFile };

/// The one connection to a workspace's database: its transactions, its catalog of datasets and its documents.
///
/// Writes made outside every transaction begin one of their own, which `Settle` commits.
class Store : public std::enable_shared_from_this<Store> {
 public:
  /// `path` is the catalog path. A scratch store chooses its own.
  Store(StoreKind kind, String path) : kind_(kind), path_(std::move(path)) {}
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  virtual ~Store() = default;

  /// Writes an empty geodatabase into a folder.
  static HRESULT CreateDatabase(StringView folder);
  HRESULT Open();

  StoreKind Kind() const { return kind_; }
  bool MirrorsFiles() const { return kind_ == StoreKind::Folder || kind_ == StoreKind::VectorFile; }
  ObjectId FirstId() const { return kind_ == StoreKind::Folder ? 0 : 1; }
  const String& Path() const { return path_; }
  Connection& Database() { return database_; }

  HRESULT Begin();
  HRESULT Commit();
  HRESULT Abort();
  bool IsBracketed() const { return depth_ > 0; }
  /// Runs `work` in a transaction of its own, which a failure undoes.
  HRESULT Atomically(const std::function<HRESULT()>& work);
  /// Takes the write lock, unless it is held.
  HRESULT StartWriting();
  /// Commits what was written outside every transaction, unless a bulk load is under way.
  HRESULT Settle();
  HRESULT CountBulkLoad(bool on);

  /// The catalog, as it is now on disk.
  HRESULT List(std::vector<Item>* items);
  /// Feature datasets have names of their own. S_FALSE when there is no such item.
  virtual HRESULT Find(StringView name, bool is_feature_dataset, Item* item);
  virtual HRESULT Contents(StringView feature_dataset, std::vector<DatasetEntry>* entries);
  virtual String PathOf(const Item& item);
  /// Gives the item an ID if it has none, and makes its table if it is one.
  HRESULT Add(Item& item, Definition definition);
  /// Adds tables as `Add` adds each. All are made in one script before any is listed, since SQLite has to prepare every
  /// later statement again after each change to the schema.
  HRESULT AddTables(std::span<Item> items, std::span<Definition> definitions);
  HRESULT Remove(const Item& item);
  HRESULT ReadDefinition(const Item& item, Definition* definition);
  HRESULT WriteDefinition(const Item& item, const Definition& definition);
  HRESULT RequireWritable(const Item& item, const Definition& definition);

  /// The current version of the table, shared by all who ask.
  HRESULT OpenTable(const Item& item, std::shared_ptr<StoredTable>* table);
  /// `OpenTable` for a table that `AddTables` has just made from `definition`, which is then not read back.
  HRESULT OpenNewTable(const Item& item, Definition definition, std::shared_ptr<StoredTable>* table);
  /// Renews the table's change stamp, if anyone could have seen the present one.
  HRESULT NoteChange(StoredTable& table);
  HRESULT ReadStamp(const Item& table, std::int64_t* stamp);

  HRESULT ReadDocument(StringView kind, StringView name, std::string* bytes);
  HRESULT WriteDocument(StringView kind, StringView name, std::string_view bytes);
  HRESULT DeleteDocument(StringView kind, StringView name);
  HRESULT DocumentNames(StringView kind, StringArray* names);

  /// Where the graph files lie.
  const String& FileFolder();
  /// Has the graph files that no network names removed once the present transaction is over.
  void SweepFilesLater() { sweep_files_ = true; }

  // What a store that mirrors files does differently.
  virtual bool IsWritable(const Definition&) const { return true; }
  /// Chooses the file of a new table.
  virtual HRESULT PlaceTable(Item&, Definition&) { return S_OK; }
  virtual HRESULT ReadPendingRows(StoredTable&) { return S_OK; }
  /// Opens the file of a table whose rows are pending, to read them straight from it. S_FALSE where they must be
  /// mirrored first.
  virtual HRESULT OpenPendingRows(const StoredTable&, std::unique_ptr<FeatureReader>*) { return S_FALSE; }
  virtual HRESULT NoteUnsaved(const Definition&) { return S_OK; }
  /// Takes the table of that name as deleted without reading it, where it stands but cannot be read, so that one made
  /// in its stead replaces it whole. S_FALSE where the store keeps no such table.
  virtual HRESULT DeleteUnread(StringView) { return S_FALSE; }

  /// The workspace object that stands for this store, while there is one.
  IWorkspace* workspace = nullptr;
  int edit_sessions = 0;

 protected:
  /// Runs inside the outermost transaction, just before it is committed.
  virtual HRESULT BeforeCommit() { return S_OK; }
  /// Runs before the outermost transaction begins, and after it has ended either way.
  virtual HRESULT BeforeWriting() { return S_OK; }
  virtual void AfterWriting() {}

 private:
  HRESULT CommitOutermost();
  HRESULT CommitUnbracketed();
  HRESULT NoticeOtherWriters();
  HRESULT ReadCatalog();
  void ForgetCatalog();
  /// Gives the item its line in the catalog, and its ID if it has none.
  HRESULT AddToCatalog(Item& item, const Definition& definition);
  /// Writes the definition into the item's line of the catalog, leaving what was read of the catalog as it is.
  HRESULT EncodeDefinition(const Item& item, const Definition& definition);
  /// Removes the graph files that no network names, if the write lock can be had: at once, or after `wait`ing.
  void SweepFiles(bool wait = true);
  /// Refuses a database without the catalog, which this host did not make.
  HRESULT RequireCatalog();
  void UseWriteAheadLog();
  /// Chooses how many pages to keep in memory, for reading or for writing.
  void SizeCache(bool writing);
  /// Adds a dataset to those that the transaction changes, which a write that finds no room names.
  void NoteChanging(const Item& item);

  StoreKind kind_;
  String path_;
  std::optional<ScratchFolder> scratch_;
  Connection database_;

  int depth_ = 0;
  /// How many of the levels within the outermost began before the transaction had changed anything, and so hold no
  /// savepoint of their own: always the first ones, as nothing is unchanged again within a savepoint.
  int levels_at_start_ = 0;
  int bulk_loads_ = 0;
  /// Advances whenever a change stamp may have been seen, saved or rolled back.
  std::uint64_t epoch_ = 1;
  std::int64_t data_version_ = 0;
  bool sweep_files_ = false;
  /// The names of the datasets that the present transaction changes, in the order in which it began on each.
  StringArray changing_;
  /// The datasets among them, by ID, so that each is named once.
  std::set<std::int32_t> changing_ids_;
  /// The names of those among them whose rows it changes, and their IDs.
  StringArray changing_rows_;
  std::set<std::int32_t> changing_row_ids_;
  /// The note of the analysis whose class was named last, which the dozen classes of a new layer share.
  struct HomeNote {
    String feature_dataset;
    HRESULT found = S_FALSE;
    std::string note;
  };
  std::optional<HomeNote> last_home_note_;

  std::optional<std::vector<Item>> items_;
  std::map<std::int32_t, std::shared_ptr<StoredTable>> tables_;
};

}  // namespace trellion::gdb
