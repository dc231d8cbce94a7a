#include "host/geodatabase/store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "host/api/catalog.h"
#include "host/geodatabase/batch_writer.h"
#include "host/geodatabase/geopackage.h"
#include "host/geodatabase/names.h"
#include "platform/format.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"

namespace trellion::gdb {
namespace {

constexpr std::int16_t kDefinitionVersion = 1;

/// The first bytes of every graph file that a build writes.
constexpr std::string_view kGraphSignature = "TRLGRAPH";

/// Whether `name` is one that `ReplaceGraphFile` gives, "network-<id>-<16 hex digits>.graph", or its draft.
bool IsGraphFileName(StringView name, bool* draft) {
  *draft = FileExtension(name) == u"partial";
  if (*draft) name = WithoutExtension(name);
  constexpr StringView kStart = u"network-";
  constexpr std::size_t kRandomDigits = 16;
  if (FileExtension(name) != kGraphExtension || !name.starts_with(kStart)) return false;
  name = WithoutExtension(name).substr(kStart.size());
  const std::size_t dash = name.find(u'-');
  if (dash == 0 || dash == StringView::npos || name.size() - dash - 1 != kRandomDigits) return false;
  const auto is_digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  const auto is_hex = [&](char16_t c) { return is_digit(c) || (c >= u'a' && c <= u'f'); };
  return std::all_of(name.begin(), name.begin() + dash, is_digit) &&
         std::all_of(name.begin() + dash + 1, name.end(), is_hex);
}

/// Whether the file at `path`, named as a graph file, is one that a build wrote: it starts with the signature. A
/// draft may also be empty, as a build killed before its first bytes reached the file leaves it; it holds nothing.
bool IsGraphFile(StringView path, bool draft) {
  std::ifstream file(ToUtf8(path), std::ios::binary);
  std::array<char, kGraphSignature.size()> start{};
  file.read(start.data(), start.size());
  const auto read = static_cast<std::size_t>(file.gcount());
  if (read == 0) return draft && file.eof();
  return std::string_view(start.data(), read) == kGraphSignature;
}

constexpr const char* kCatalogSchema = R"sql(
CREATE TABLE trellion_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, type INTEGER NOT NULL, feature_dataset TEXT NOT NULL,
  definition BLOB, stamp INTEGER NOT NULL, last_id INTEGER NOT NULL);
CREATE TABLE trellion_documents (
  kind TEXT NOT NULL, folded_name TEXT NOT NULL, name TEXT NOT NULL, content BLOB NOT NULL,
  PRIMARY KEY (kind, folded_name));
)sql";

HRESULT WriteSchema(Connection& database) {
  RETURN_IF_FAILED(database.Script("PRAGMA synchronous = OFF; BEGIN"));
  RETURN_IF_FAILED(geopackage::Initialize(database));
  RETURN_IF_FAILED(database.Script(kCatalogSchema));
  return database.Script("COMMIT");
}

HRESULT LostTransaction() {
  return Failure(E_FAIL, u"An earlier failure to write, such as a full disk, has undone the changes.");
}

/// The names of what a transaction changes, as a message gives them: "A", "A" and "B", "A", "B" and "C", or the first
/// two of more and how many others.
String ListOfChanged(const StringArray& names) {
  constexpr std::size_t kMostNamed = 3;
  StringArray quoted;
  for (const String& name : names) quoted.push_back(Concat(u"\"", name, u"\""));
  if (quoted.size() > kMostNamed) {
    const auto others = static_cast<std::int64_t>(quoted.size() - (kMostNamed - 1));
    quoted.resize(kMostNamed - 1);
    quoted.push_back(Concat(ToString(others), u" others"));
  }
  if (quoted.size() <= 1) return quoted.empty() ? String() : quoted.front();
  const String last = quoted.back();
  quoted.pop_back();
  return Concat(Join(quoted, u", "), u" and ", last);
}

/// The first bytes of every SQLite database, and so of every GeoPackage.
constexpr std::string_view kDatabaseSignature{"SQLite format 3\0", 16};

HRESULT NotOurs(StringView folder, StringView reason) {
  return Failure(E_FAIL, Format(u"\"%s\" is not a Trellion geodatabase: its %s %s. Nothing was changed.", folder,
                                kDatabaseFile, reason));
}

/// Refuses a database file that is no SQLite database, before SQLite takes it for an empty one, as it does a file of
/// no bytes, or tells of it in its own words.
HRESULT RequireDatabaseFile(StringView folder) {
  const String file = JoinPath(folder, kDatabaseFile);
  std::ifstream opened(ToUtf8(file), std::ios::binary);
  if (!opened && !IsFolder(file)) {
    return Failure(E_ACCESSDENIED,
                   Format(u"Cannot read \"%s\": its %s cannot be opened (%s).", folder, kDatabaseFile,
                          FromUtf8(std::strerror(errno))));
  }
  std::array<char, kDatabaseSignature.size()> start{};
  opened.read(start.data(), start.size());
  if (std::string_view(start.data(), static_cast<std::size_t>(opened.gcount())) == kDatabaseSignature) return S_OK;
  return NotOurs(folder, u"is not a GeoPackage");
}

bool IsSound(const Item& item, const Definition& definition) {
  if (!item.IsTable()) return definition.file.empty() || IsPlainName(definition.file);
  const std::int32_t shape = definition.fields.Find(FieldType::Geometry);
  return definition.fields.Find(FieldType::ObjectId) != kNoField && item.type == TableTypeFor(definition.fields) &&
         (shape == kNoField || !GeometryTypeName(definition.fields[shape].geometry.type).empty());
}

}  // namespace

HRESULT CheckGeodatabasePathLength(StringView action, StringView folder, std::size_t scratch_folders) {
  // SQLite takes a name of at most 512 bytes, and names its log and index beside it with up to 8 more.
  constexpr std::size_t kLongestFile = 512 - 8;
  const std::size_t length = ToUtf8(AbsolutePath(folder)).size(), added = scratch_folders * ScratchNameLength();
  const std::size_t longest = kLongestFile - 1 - ToUtf8(kDatabaseFile).size();
  if (length + added <= longest) return S_OK;
  return PathTooLong(action, folder, length, u"SQLite", longest,
                     Concat(u"a geodatabase, whose tables are in its ", kDatabaseFile), added,
                     scratch_folders == 1 ? u"making it first in a scratch folder beside its place"
                                          : u"making it first in scratch folders, one in another, beside its place");
}

HRESULT Store::CreateDatabase(StringView folder) {
  Connection database;
  RETURN_IF_FAILED(CreateFolders(folder));
  RETURN_IF_FAILED(database.Open(JoinPath(folder, kDatabaseFile), true));
  // Pages of 32 KB take an eighth of the calls that 4 KB would to write a table of a million rows, which is most of the
  // time that saving it takes. They also let one page of the list of free pages name the 8,184 pages, 268 MB, that
  // emptying such a table frees: with two or more, SQLite writes the one that it reuses last to the log early, as its
  // oldest change, and again as it reuses it, which makes the commit rewrite the header of every page in the log. A
  // small command pays for them: each table and index that it touches is a whole page in the log, and again in the
  // database. SQLite fixes the size as the first table is made; a geodatabase made before keeps its own.
  RETURN_IF_FAILED(database.Script("PRAGMA page_size = 32768"));
  return WriteSchema(database);
}

HRESULT Store::Open() {
  if (kind_ != StoreKind::Geodatabase && kind_ != StoreKind::Scratch) {
    RETURN_IF_FAILED(database_.Open({}, true));
    return WriteSchema(database_);
  }
  if (kind_ == StoreKind::Scratch) {
    if (scratch_.emplace().Path().empty()) return Failure(E_FAIL, u"Cannot make a folder for temporary data.");
    path_ = JoinPath(scratch_->Path(), u"scratch.gdb");
    RETURN_IF_FAILED(CreateDatabase(path_));
  }
  if (kind_ == StoreKind::Geodatabase) {
    RETURN_IF_FAILED(CheckGeodatabasePathLength(u"open", path_));
    RETURN_IF_FAILED(RequireDatabaseFile(path_));
  }
  RETURN_IF_FAILED(database_.Open(JoinPath(path_, kDatabaseFile), false));
  // The connection weighed the triggers as it read the schema: only another program's commit since then changes them.
  data_version_ = database_.TrustedVersion();
  if (kind_ == StoreKind::Geodatabase) RETURN_IF_FAILED(RequireCatalog());
  RETURN_IF_FAILED(database_.Script("PRAGMA secure_delete = OFF"));
  SizeCache(false);
  // Nobody else opens a scratch workspace, and it need not survive a crash. A commit to a geodatabase waits for the
  // disk to hold the log: the copy into the database that the last connection makes as it closes waits too, but while
  // another program has the database open nobody makes it, and a command must not report what the disk may lose.
  RETURN_IF_FAILED(database_.Script(kind_ == StoreKind::Scratch
                                        ? "PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE"
                                        : "PRAGMA synchronous = FULL"));
  if (kind_ == StoreKind::Geodatabase) UseWriteAheadLog();
  RETURN_IF_FAILED(ReadCatalog());
  // What a killed build left, unless another process is writing, which may be building.
  if (kind_ == StoreKind::Geodatabase && !database_.IsReadOnly()) {
    SweepFilesLater();
    SweepFiles(false);
  }
  return S_OK;
}

HRESULT Store::RequireCatalog() {
  // Checked before anything is written, as the switch to a log would be: another program's GeoPackage stays as it was.
  bool ours = false;
  RETURN_IF_FAILED(database_.HasColumns({{"trellion_items", "definition"}, {"trellion_documents", "content"}}, &ours));
  if (ours) return S_OK;
  return NotOurs(path_, u"is a GeoPackage that another program made; to use its tables, move it out of the folder and "
                        u"copy them in with \"trellion copy\"");
}

void Store::UseWriteAheadLog() {
  // Readers, ours and other programs', then read the last saved state while a writer writes. The mode is kept in the
  // file, so a database that cannot be written keeps the one that it has.
  Statement mode;
  if (database_.IsReadOnly() || (database_.First(&mode, "PRAGMA journal_mode") == S_OK && mode.Text(0) == u"wal"))
    return;
  mode = {};
  if (FAILED(database_.Script("PRAGMA journal_mode = WAL"))) ClearErrorInfo();
}

HRESULT Store::Begin() {
  RETURN_IF_FAILED(database_.Writer().Outcome());
  RETURN_IF_FAILED(CommitUnbracketed());
  RETURN_IF_FAILED(StartWriting());
  if (depth_ > 0) {
    // A savepoint keeps a copy of each page, 32 KB, that the transaction first changes within it, to restore it. Where
    // nothing is changed yet, as a layer's edit session begins within the tool's, that would restore what the
    // database holds, as taking the transaction back to where it began does (`Abort`), which keeps no copies.
    if (depth_ - 1 == levels_at_start_ && !database_.MayHaveChanged()) {
      ++levels_at_start_;
    } else {
      RETURN_IF_FAILED(database_.Script("SAVEPOINT nested"));
    }
  }
  ++depth_;
  return S_OK;
}

HRESULT Store::Commit() {
  if (depth_ == 0) return Failure(E_UNEXPECTED, u"There is no transaction to commit.");
  // Rows that could not be written spoil the transaction, even when nobody asked how the writing went.
  RETURN_IF_FAILED(database_.Writer().Outcome());
  if (!database_.InTransaction()) return LostTransaction();
  if (depth_ - 1 == levels_at_start_ && levels_at_start_ > 0) {
    --levels_at_start_;
  } else {
    RETURN_IF_FAILED(depth_ > 1 ? database_.Script("RELEASE nested") : CommitOutermost());
  }
  --depth_;
  return S_OK;
}

HRESULT Store::Abort() {
  if (depth_ == 0) return Failure(E_UNEXPECTED, u"There is no transaction to abort.");
  database_.Writer().Forget();
  --depth_;
  const bool to_start = depth_ > 0 && depth_ == levels_at_start_;
  if (to_start) --levels_at_start_;
  ForgetCatalog();
  // SQLite undoes a transaction itself where a write finds the disk full; what the transaction wrote beside the
  // database, as a build's graph file, is swept away all the same, where it takes room that the disk lacks.
  if (!database_.InTransaction()) {
    if (depth_ == 0) AfterWriting();
    SizeCache(false);
    if (depth_ == 0) SweepFiles();
    return S_OK;
  }
  database_.StopReading();
  if (to_start) {
    // The transaction stays open, and its savepoint with it.
    RETURN_IF_FAILED(database_.Script("ROLLBACK TO outermost"));
    database_.NoteUnchanged();
    return S_OK;
  }
  RETURN_IF_FAILED(database_.Script(depth_ > 0 ? "ROLLBACK TO nested; RELEASE nested" : "ROLLBACK"));
  if (depth_ > 0) return S_OK;
  SizeCache(false);
  AfterWriting();
  SweepFiles();
  return S_OK;
}

HRESULT Store::Atomically(const std::function<HRESULT()>& work) {
  RETURN_IF_FAILED(Begin());
  ScopeExit undo([&] { Abort(); });
  database_.StopReading();
  RETURN_IF_FAILED(work());
  RETURN_IF_FAILED(Commit());
  undo.Dismiss();
  return S_OK;
}

HRESULT Store::StartWriting() {
  if (database_.InTransaction()) return S_OK;
  if (depth_ > 0) return LostTransaction();
  // Refused before anything is begun, so that a tool stops before its work rather than at its first write.
  if (database_.IsReadOnly()) return database_.RefuseWrite();
  RETURN_IF_FAILED(BeforeWriting());
  // SQLite does not wait for the write lock on behalf of a connection that is reading.
  database_.StopReading();
  // Begun at a savepoint, so that it can be taken back to where it began and stay open. SQLite takes no lock for that,
  // and so a statement that may write, and changes nothing, takes the write lock at once, as BEGIN IMMEDIATE would,
  // waiting for another writer as it does.
  RETURN_IF_FAILED(database_.Script("SAVEPOINT outermost"));
  if (const HRESULT locked = database_.Run("DELETE FROM trellion_items WHERE 0"); FAILED(locked)) {
    if (database_.InTransaction()) database_.Script("ROLLBACK");
    return locked;
  }
  database_.NoteUnchanged();
  levels_at_start_ = 0;
  database_.PrepareLog();
  changing_.clear();
  changing_ids_.clear();
  changing_rows_.clear();
  changing_row_ids_.clear();
  last_home_note_.reset();
  database_.NameChanges({});
  database_.ForgetFilesOfTransaction();
  SizeCache(true);
  ++epoch_;
  return NoticeOtherWriters();
}

void Store::SizeCache(bool writing) {
  // With large pages a row fetched at random costs a large read whenever its page is not in memory, so a reader keeps
  // up to a table of a million rows. A writer keeps few: SQLite then writes most of a large transaction to the log
  // while the rows are still being made, and the system can put it on the disk in the meantime, which the commit would
  // otherwise wait for.
  if (FAILED(database_.KeepPages(writing ? 4096 : 262144)))
    ClearErrorInfo();
}

HRESULT Store::Settle() { return bulk_loads_ > 0 ? S_OK : CommitUnbracketed(); }

HRESULT Store::CountBulkLoad(bool on) {
  bulk_loads_ += on ? 1 : -1;
  return Settle();
}

HRESULT Store::CommitUnbracketed() {
  if (depth_ > 0 || !database_.InTransaction()) return S_OK;
  ++depth_;
  const HRESULT result = Commit();
  if (FAILED(result)) Abort();
  return result;
}

HRESULT Store::CommitOutermost() {
  RETURN_IF_FAILED(BeforeCommit());
  if (kind_ == StoreKind::Geodatabase) RETURN_IF_FAILED(database_.CheckRoomToSave());
  RETURN_IF_FAILED(database_.Script("COMMIT"));
  SizeCache(false);
  AfterWriting();
  SweepFiles();
  return S_OK;
}

HRESULT Store::NoticeOtherWriters() {
  if (kind_ != StoreKind::Geodatabase) return S_OK;
  if (database_.HasMoved()) return NotFound(path_);
  Statement version;
  RETURN_IF_FAILED(database_.First(&version, "PRAGMA data_version"));
  if (std::exchange(data_version_, version.Integer(0)) == version.Integer(0)) return S_OK;
  ForgetCatalog();
  database_.TrustSpatialIndexTriggers();
  return S_OK;
}

HRESULT Store::ReadCatalog() {
  if (!database_.InTransaction()) RETURN_IF_FAILED(NoticeOtherWriters());
  if (items_) return S_OK;
  std::vector<Item> items;
  const auto add = [&](const Statement& row) {
    items.push_back({static_cast<std::int32_t>(row.Integer(0)), row.Text(1), static_cast<DatasetType>(row.Integer(2)),
                     row.Text(3)});
  };
  RETURN_IF_FAILED(database_.ForEach(add, "SELECT id, name, type, feature_dataset FROM trellion_items ORDER BY id"));
  items_ = std::move(items);
  return S_OK;
}

void Store::ForgetCatalog() {
  for (const auto& [id, table] : tables_) table->is_stale = true;
  tables_.clear();
  items_.reset();
}

HRESULT Store::List(std::vector<Item>* items) {
  RETURN_IF_FAILED(ReadCatalog());
  return Return(items, *items_);
}

HRESULT Store::Find(StringView name, bool is_feature_dataset, Item* item) {
  RETURN_IF_FAILED(ReadCatalog());
  // A name of another length differs in any case: the catalog of a workspace of a few dozen layers has hundreds of
  // items, and a new layer looks for each of its names among them several times.
  const auto found = std::find_if(items_->begin(), items_->end(), [&](const Item& listed) {
    return listed.name.size() == name.size() && (listed.type == DatasetType::FeatureDataset) == is_feature_dataset &&
           EqualsIgnoringCase(listed.name, name);
  });
  return found == items_->end() ? S_FALSE : Return(item, *found);
}

HRESULT Store::Contents(StringView feature_dataset, std::vector<DatasetEntry>* entries) {
  RETURN_IF_FAILED(ReadCatalog());
  for (const Item& item : *items_) {
    if (item.feature_dataset == feature_dataset) entries->push_back({item.name, item.type, PathOf(item)});
  }
  return S_OK;
}

String Store::PathOf(const Item& item) {
  if (kind_ == StoreKind::RecordSet) return {};
  return JoinPath(item.feature_dataset.empty() ? path_ : JoinPath(path_, item.feature_dataset), item.name);
}

HRESULT Store::Add(Item& item, Definition definition) {
  return item.IsTable() ? AddTables({&item, 1}, {&definition, 1}) : AddToCatalog(item, definition);
}

HRESULT Store::AddTables(std::span<Item> items, std::span<Definition> definitions) {
  std::string script;
  for (std::size_t index = 0; index < items.size(); ++index) {
    script += geopackage::CreateTableSql(items[index].name, definitions[index].fields) + ";\n";
  }
  RETURN_IF_FAILED(database_.Script(script));
  for (std::size_t index = 0; index < items.size(); ++index) {
    Definition& definition = definitions[index];
    RETURN_IF_FAILED(geopackage::ListTable(database_, items[index].name, definition.fields, &definition.srs_id));
    RETURN_IF_FAILED(AddToCatalog(items[index], definition));
  }
  return S_OK;
}

HRESULT Store::AddToCatalog(Item& item, const Definition& definition) {
  // The line is written whole, in one plain insert: an insert that returns its ID, or one followed by an update, has
  // SQLite keep a copy of each page that it changes, 32 KB each, to undo that statement alone should it fail.
  const ComPtr<IMemoryStream> encoded = MakeMemoryStream();
  RETURN_IF_FAILED(WriteValues(*encoded, kDefinitionVersion, definition));
  RETURN_IF_FAILED(database_.Run("INSERT INTO trellion_items (id, name, type, feature_dataset, definition, stamp, "
                                 "last_id) VALUES (nullif(?, 0), ?, ?, ?, ?, random(), ?)",
                                 item.id, item.name, static_cast<std::int32_t>(item.type), item.feature_dataset,
                                 Blob{encoded->Bytes()}, FirstId() - 1));
  item.id = static_cast<std::int32_t>(database_.LastRowId());
  NoteChanging(item);
  // Nobody can have opened what is new, so the catalog that was read only lacks it: a layer makes a dozen tables, and
  // reading the catalog again after each would cost more than the table.
  if (items_) {
    const auto by_id = [](const Item& a, const Item& b) { return a.id < b.id; };
    items_->insert(std::upper_bound(items_->begin(), items_->end(), item, by_id), item);
  }
  return S_OK;
}

HRESULT Store::Remove(const Item& item) {
  NoteChanging(item);
  if (item.IsTable()) RETURN_IF_FAILED(geopackage::DropTable(database_, item.name));
  ForgetCatalog();
  return database_.Run("DELETE FROM trellion_items WHERE id = ?", item.id);
}

HRESULT Store::ReadDefinition(const Item& item, Definition* definition) {
  Statement found;
  const HRESULT result =
      database_.First(&found, "SELECT definition FROM trellion_items WHERE id = ? AND name = ?", item.id, item.name);
  RETURN_IF_FAILED(result);
  if (result == S_FALSE) return NotFound(Store::PathOf(item));

  const ComPtr<IMemoryStream> stream = MakeMemoryStream(std::string(found.Bytes(0)));
  std::int16_t version = 0;
  if (SUCCEEDED(ReadValues(*stream, &version)) && version == kDefinitionVersion &&
      SUCCEEDED(ReadValues(*stream, definition)) && IsSound(item, *definition)) {
    return S_OK;
  }
  return Failure(
      E_FAIL, Format(u"The definition of \"%s\" is damaged, or was written by a later version.", Store::PathOf(item)));
}

HRESULT Store::WriteDefinition(const Item& item, const Definition& definition) {
  NoteChanging(item);
  RETURN_IF_FAILED(EncodeDefinition(item, definition));
  ForgetCatalog();
  return S_OK;
}

HRESULT Store::EncodeDefinition(const Item& item, const Definition& definition) {
  const ComPtr<IMemoryStream> stream = MakeMemoryStream();
  RETURN_IF_FAILED(WriteValues(*stream, kDefinitionVersion, definition));
  return database_.Run("UPDATE trellion_items SET definition = ? WHERE id = ?", Blob{stream->Bytes()}, item.id);
}

HRESULT Store::RequireWritable(const Item& item, const Definition& definition) {
  if (IsWritable(definition)) return S_OK;
  return Failure(E_ACCESSDENIED,
                 Format(u"\"%s\" can only be read. Copy it into a geodatabase to change it.", PathOf(item)));
}

HRESULT Store::OpenTable(const Item& item, std::shared_ptr<StoredTable>* table) {
  if (const auto known = tables_.find(item.id); known != tables_.end()) return Return(table, known->second);
  Definition definition;
  RETURN_IF_FAILED(ReadDefinition(item, &definition));
  return OpenNewTable(item, std::move(definition), table);
}

HRESULT Store::OpenNewTable(const Item& item, Definition definition, std::shared_ptr<StoredTable>* table) {
  return Return(table, tables_[item.id] = std::make_shared<StoredTable>(database_, item, std::move(definition)));
}

void Store::NoteChanging(const Item& item) {
  if (!changing_ids_.insert(item.id).second) return;
  if (!last_home_note_ || last_home_note_->feature_dataset != item.feature_dataset) {
    HomeNote& read = last_home_note_.emplace(HomeNote{.feature_dataset = item.feature_dataset});
    if (!item.feature_dataset.empty())
      read.found = ReadDocument(kAnalysisHomeDocument, item.feature_dataset, &read.note);
    // A note that cannot be read leaves the name as it is stored, which still finds the class.
    if (FAILED(read.found)) ClearErrorInfo();
  }
  const bool noted = last_home_note_->found == S_OK;
  const String name =
      ClassNameForMessages(item.feature_dataset, item.name, noted, noted ? last_home_note_->note : std::string());
  database_.NameChangedTable(ToUtf8(item.name), name);
  if (ContainsIgnoringCase(changing_, name)) return;
  changing_.push_back(name);
  database_.NameChanges(ListOfChanged(changing_));
}

HRESULT Store::NoteChange(StoredTable& table) {
  NoteChanging(table.Entry());
  if (table.stamped_epoch == epoch_) return S_OK;
  if (changing_row_ids_.insert(table.Entry().id).second) {
    const String name = database_.NameOfChangedTable(ToUtf8(table.Entry().name));
    if (!ContainsIgnoringCase(changing_rows_, name)) {
      changing_rows_.push_back(name);
      database_.NameRowChanges(ListOfChanged(changing_rows_));
    }
  }
  // A counter would come round again after a rollback.
  RETURN_IF_FAILED(database_.Run("UPDATE trellion_items SET stamp = random() WHERE id = ?", table.Entry().id));
  RETURN_IF_FAILED(geopackage::NoteChange(database_, table.Entry().name));
  RETURN_IF_FAILED(NoteUnsaved(table.Def()));
  table.stamped_epoch = epoch_;
  return S_OK;
}

HRESULT Store::ReadStamp(const Item& table, std::int64_t* stamp) {
  ++epoch_;
  // Another program that edits the table leaves our stamp alone, but sets the GeoPackage's time of change.
  Statement found;
  RETURN_IF_FAILED(database_.First(&found,
                                   "SELECT stamp, CAST(julianday(last_change) * 86400000 AS INTEGER) "
                                   "FROM trellion_items JOIN gpkg_contents ON table_name = name WHERE id = ?",
                                   table.id));
  return Return(stamp, found.Integer(0) ^ found.Integer(1));
}

HRESULT Store::ReadDocument(StringView kind, StringView name, std::string* bytes) {
  Statement found;
  const HRESULT result = database_.First(
      &found, "SELECT content FROM trellion_documents WHERE kind = ? AND folded_name = ?", kind, FoldCase(name));
  *bytes = result == S_OK ? found.Bytes(0) : std::string_view();
  return result;
}

HRESULT Store::WriteDocument(StringView kind, StringView name, std::string_view bytes) {
  last_home_note_.reset();
  return database_.Run(
      "INSERT INTO trellion_documents VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO UPDATE SET name = ?3, content = ?4", kind,
      FoldCase(name), name, Blob{bytes});
}

HRESULT Store::DeleteDocument(StringView kind, StringView name) {
  last_home_note_.reset();
  return database_.Run("DELETE FROM trellion_documents WHERE kind = ? AND folded_name = ?", kind, FoldCase(name));
}

HRESULT Store::DocumentNames(StringView kind, StringArray* names) {
  return database_.ForEach([&](const Statement& row) { names->push_back(row.Text(0)); },
                           "SELECT name FROM trellion_documents WHERE kind = ? ORDER BY rowid", kind);
}

const String& Store::FileFolder() {
  if (kind_ == StoreKind::Geodatabase || kind_ == StoreKind::Scratch) return path_;
  return (scratch_ ? *scratch_ : scratch_.emplace()).Path();
}

void Store::SweepFiles(bool wait) {
  if (!std::exchange(sweep_files_, false)) return;
  // Under the write lock, since another process may be about to name a file that it is still writing.
  database_.StopReading();
  database_.SetWaiting(wait);
  const HRESULT locked = database_.Script("BEGIN IMMEDIATE");
  database_.SetWaiting(true);
  if (FAILED(locked)) return ClearErrorInfo();
  const ScopeExit unlock([&] { database_.Script("ROLLBACK"); });

  StringArray files;
  if (FAILED(NoticeOtherWriters()) || FAILED(ReadCatalog()) || FAILED(ListFolder(FileFolder(), &files))) return;
  for (const Item& item : *items_) {
    if (item.type != DatasetType::NetworkDataset) continue;
    Definition definition;
    if (FAILED(ReadDefinition(item, &definition))) return;
    std::erase(files, definition.file);
  }
  // Only what a build wrote goes: a file of the user's, whatever its name, stays. A build that was killed leaves its
  // draft behind, named after the graph file it was to become.
  for (const String& file : files) {
    bool draft = false;
    const String path = JoinPath(FileFolder(), file);
    if (IsGraphFileName(file, &draft) && IsGraphFile(path, draft)) RemovePath(path);
  }
}

}  // namespace trellion::gdb
