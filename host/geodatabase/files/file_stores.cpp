#include "host/geodatabase/files/file_stores.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "host/geodatabase/field_values.h"
#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/files/vector_writer.h"
#include "host/geodatabase/table.h"
#include "platform/cancel.h"
#include "platform/format.h"
#include "platform/write_wait.h"

namespace trellion::gdb {
namespace {

/// Documents of this kind name the files that are to be rewritten or removed. Being rows, they roll back.
constexpr StringView kUnsavedKind = u"unsaved file";

std::mutex read_warnings_lock;
StringArray read_warnings;

/// Each reading of a file tells the same, so each warning is kept once.
void KeepReadWarnings(StringArray warnings) {
  const std::lock_guard hold(read_warnings_lock);
  for (String& warning : warnings) {
    if (std::ranges::find(read_warnings, warning) == read_warnings.end()) read_warnings.push_back(std::move(warning));
  }
}

/// Reads a file, and keeps what it warns of for the command to tell.
struct WarningReader final : FeatureReader {
  ~WarningReader() override {
    file.reset();
    KeepReadWarnings(std::move(changed));
  }

  HRESULT Next(IRowBuffer& row, ObjectId* id) override { return file->Next(row, id); }
  HRESULT Count(std::int64_t* count) override { return file->Count(count); }

  StringArray changed;
  std::unique_ptr<FeatureReader> file;
};

/// A table that can be mirrored.
struct Original {
  String name;
  String file;  ///< A file name in a folder, or a layer name in a file.
  bool has_shapes = false;
};

class MirrorStore : public Store {
 public:
  using Store::Store;

  HRESULT Find(StringView name, bool is_feature_dataset, Item* item) override {
    const HRESULT mirrored = Store::Find(name, is_feature_dataset, item);
    if (mirrored != S_FALSE || is_feature_dataset) return mirrored;
    for (const Original& original : Originals()) {
      if (EqualsIgnoringCase(original.name, name)) return Mirror(original, item);
    }
    return S_FALSE;
  }

  HRESULT Contents(StringView, std::vector<DatasetEntry>* entries) override {
    for (const Original& original : Originals()) {
      const Item item{0, original.name, original.has_shapes ? DatasetType::FeatureClass : DatasetType::Table, {}};
      entries->push_back({item.name, item.type, PathOf(item)});
    }
    return S_OK;
  }

  HRESULT ReadPendingRows(StoredTable& table) override {
    const ReadingFiles reading(*this);
    RETURN_IF_FAILED(NoteRead(table.Def().file));
    return Atomically([&] {
      Definition definition = table.Def();
      const auto [file, layer] = Locate(definition.file);
      StringArray changed;
      RETURN_IF_FAILED(ReadLayerRows(
          file, layer, definition.fields,
          [&](const IRowBuffer& row, ObjectId id) { return table.Insert(row, id, nullptr); }, &changed));
      KeepReadWarnings(std::move(changed));
      definition.rows_pending = false;
      return WriteDefinition(table.Entry(), definition);
    });
  }

 protected:
  /// Marks mirroring, which only reads the files and so needs no right to write them.
  class ReadingFiles {
   public:
    explicit ReadingFiles(MirrorStore& store) : store_(store) { ++store_.reading_files_; }
    ReadingFiles(const ReadingFiles&) = delete;
    ReadingFiles& operator=(const ReadingFiles&) = delete;
    ~ReadingFiles() { --store_.reading_files_; }

   private:
    MirrorStore& store_;
  };

  bool IsReadingFiles() const { return reading_files_ > 0; }

  /// Fails when another program has changed the file since this store read it, since saving would undo that change.
  HRESULT RequireUnchanged(const String& file) {
    const auto known = stamps_.find(file);
    if (known == stamps_.end() || known->second == StampOf(file)) return S_OK;
    return Failure(data_error::kLocked, Format(u"Another program has changed \"%s\" since this command read it. "
                                               u"Try again.",
                                               JoinPath(Path(), file)));
  }

  HRESULT NoteRead(const String& file) {
    stamps_[file] = StampOf(file);
    return S_OK;
  }

  virtual std::vector<Original> Originals() = 0;

  HRESULT Mirror(const Original& original, Item* item) {
    const ReadingFiles reading(*this);
    RETURN_IF_FAILED(NoteRead(original.file));
    Definition definition{.file = original.file, .rows_pending = true};
    const auto [file, layer] = Locate(original.file);
    RETURN_IF_FAILED(ReadLayerFields(file, layer, &definition.fields));
    *item = {.name = original.name, .type = TableTypeFor(definition.fields)};
    return Atomically([&] { return Add(*item, definition); });
  }

  /// The path and the layer name of an original's `file`.
  virtual std::pair<String, String> Locate(const String& file) const = 0;

 private:
  /// What tells one version of a file from another: a file saved here is renamed into place, which gives it a new
  /// inode, and another program's edit changes its time or size.
  using Stamp = std::tuple<ino_t, off_t, time_t, long>;

  Stamp StampOf(const String& file) const {
    struct stat status {};
    if (stat(ToUtf8(Locate(file).first).c_str(), &status) != 0) return {};
    return {status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
  }

  int reading_files_ = 0;
  std::map<String, Stamp> stamps_;
};

class FolderStore final : public MirrorStore {
 public:
  explicit FolderStore(StringView folder) : MirrorStore(StoreKind::Folder, String(folder)) {}

  HRESULT Find(StringView name, bool is_feature_dataset, Item* item) override {
    if (is_feature_dataset) return Store::Find(name, true, item);
    const HRESULT found = FindTable(name, item);
    return found == S_OK && item->type == DatasetType::Table && EndsWithIgnoringCase(name, kShapefile) ? S_FALSE
                                                                                                       : found;
  }

  String PathOf(const Item& item) override { return JoinPath(Path(), FileOf(item)); }

  bool IsWritable(const Definition& definition) const override { return !IsTurnTable(definition.file); }

  HRESULT PlaceTable(Item& item, Definition& definition) override {
    item.name = TableName(item.name);
    definition.file = FileOf(item);
    return RequireWritable(item, definition);
  }

  HRESULT NoteUnsaved(const Definition& definition) override {
    return WriteDocument(kUnsavedKind, definition.file, {});
  }

  /// A shapefile that cannot be read, as one without its .shx, is never mirrored; its files are replaced as the
  /// changes are saved, as those of a deleted one are, where the checks of a replacement's files still stand.
  HRESULT DeleteUnread(StringView name) override {
    const std::vector<Original> originals = Originals();
    const auto original = std::ranges::find(originals, TableName(name), &Original::name);
    if (original == originals.end() || !original->has_shapes) return S_FALSE;
    return WriteDocument(kUnsavedKind, original->file, {});
  }

 protected:
  /// One writer at a time, as in a geodatabase, so that two appends cannot both rewrite the rows that they read.
  HRESULT BeforeWriting() override {
    if (IsReadingFiles()) return S_OK;
    // Refused before anything is begun, as the files are only written once the changes are saved.
    if (IsReadOnly(Path())) return ReadOnlyFailure(Concat(u"\"", Path(), u"\""));
    const HRESULT locked = write_lock_.Acquire(Path());
    return locked == S_FALSE ? InUseFailure(Concat(u"\"", Path(), u"\"")) : locked;
  }

  void AfterWriting() override { write_lock_.Release(); }

 private:
  static constexpr StringView kShapefile = u".shp";
  static constexpr StringView kDbaseTable = u".dbf";

  static bool IsTurnTable(StringView name) { return HasExtension(name, kTurnTableExtension); }

  /// A turn table keeps its extension, since a shapefile of the same name may lie beside it.
  static String TableName(StringView name) {
    return String(IsFolderTable(name) && !IsTurnTable(name) ? WithoutExtension(name) : name);
  }

  static String FileOf(const Item& item) {
    if (IsTurnTable(item.name)) return item.name;
    return Concat(item.name, item.type == DatasetType::FeatureClass ? kShapefile : kDbaseTable);
  }

  /// Files whose names differ only in case are different tables here, so the file of the very name is the one meant,
  /// and one that differs only in case stands in for it only where it is the one such file.
  HRESULT FindTable(StringView given, Item* item) {
    const String name = TableName(given);
    const HRESULT mirrored = Store::Find(name, false, item);
    RETURN_IF_FAILED(mirrored);
    if (mirrored == S_OK && item->name == name) return S_OK;

    std::vector<Original> namesakes = Originals();
    std::erase_if(namesakes, [&](const Original& each) { return !EqualsIgnoringCase(each.name, name); });
    const auto exact = std::ranges::find(namesakes, name, &Original::name);
    if (mirrored == S_OK) {
      // The database that mirrors the files takes one table for names that differ only in case.
      if (exact != namesakes.end()) return OneOfNamesakes(exact->file, FileOf(*item));
      if (namesakes.size() < 2) return S_OK;
    } else {
      if (exact != namesakes.end()) return Mirror(*exact, item);
      // A file of the very name that this command deleted leaves the name free, rather than to a namesake.
      StringArray unsaved;
      RETURN_IF_FAILED(DocumentNames(kUnsavedKind, &unsaved));
      if (std::ranges::any_of(unsaved, [&](StringView file) { return TableName(file) == name; })) return S_FALSE;
      if (namesakes.size() == 1) return Mirror(namesakes.front(), item);
      if (namesakes.empty()) return S_FALSE;
    }

    StringArray files;
    for (const Original& namesake : namesakes) files.push_back(Concat(u"\"", namesake.file, u"\""));
    return Failure(E_FAIL,
                   Format(u"\"%s\" does not exist, and %s differ from it only in letter case. Give the name of one of "
                          u"them as it is written.",
                          JoinPath(Path(), given), Join(files, u", ")));
  }

  HRESULT OneOfNamesakes(StringView wanted, StringView used) {
    return Failure(E_FAIL, Format(u"\"%s\" cannot be used while \"%s\" is, as their names differ only in letter case "
                                  u"and one command uses only one of them. Rename one of them, or use them in separate "
                                  u"commands.",
                                  JoinPath(Path(), wanted), JoinPath(Path(), used)));
  }

  std::vector<Original> Originals() override {
    StringArray files;
    StringArray unsaved;
    ListFolder(Path(), &files);
    DocumentNames(kUnsavedKind, &unsaved);
    std::erase_if(files, [](const String& file) { return !IsFolderTable(file); });

    std::vector<Original> originals;
    for (const String& file : files) {
      // A shapefile's companions share its name as it is written, whatever the case of their extensions.
      const bool is_companion =
          EndsWithIgnoringCase(file, kDbaseTable) && std::ranges::any_of(files, [&](StringView other) {
            return HasExtension(other, kShapefile.substr(1)) && TableName(other) == TableName(file);
          });
      Item mirror;
      const bool is_deleted =
          std::ranges::find(unsaved, file) != unsaved.end() && Store::Find(TableName(file), false, &mirror) != S_OK;
      if (!is_companion && !is_deleted)
        originals.push_back({TableName(file), file, EndsWithIgnoringCase(file, kShapefile)});
    }
    return originals;
  }

  std::pair<String, String> Locate(const String& file) const override { return {JoinPath(Path(), file), {}}; }

  HRESULT BeforeCommit() override {
    StringArray unsaved;
    RETURN_IF_FAILED(DocumentNames(kUnsavedKind, &unsaved));
    // In order, so that a deleted table goes before its namesake of another kind is written.
    for (const String& file : unsaved) {
      RETURN_IF_FAILED(Save(file));
      RETURN_IF_FAILED(DeleteDocument(kUnsavedKind, file));
    }
    return S_OK;
  }

  HRESULT Save(const String& file) {
    Item item;
    const HRESULT found = Store::Find(TableName(file), false, &item);
    RETURN_IF_FAILED(found);
    if (found == S_FALSE || !EqualsIgnoringCase(FileOf(item), file)) {
      RETURN_IF_FAILED(RequireUnchanged(file));
      return RemoveVectorFile(JoinPath(Path(), file));
    }

    ComPtr<ITable> table;
    std::int32_t rows = 0;
    RETURN_IF_FAILED(OpenTableItem(*this, item, &table));
    RETURN_IF_FAILED(RequireUnchanged(file));
    StringArray changed;
    // Rewriting a large file takes a while, and a cancel undoes it until the rewrite is put in the file's place.
    RETURN_IF_FAILED(WriteVectorFile(*table, JoinPath(Path(), file),
                                     {.cancel = UntrackedWorkScope::Tracker(), .changed = &changed}, &rows));
    KeepReadWarnings(std::move(changed));
    // The rows of the file were written in the order of their IDs, which count from 0 as its records do from 1.
    if (IsFolderTable(file)) TellNotANumbersOfFile(item.name, JoinPath(Path(), file));
    return NoteRead(file);
  }

  FolderWriteLock write_lock_;
};

class VectorFileStore final : public MirrorStore {
 public:
  VectorFileStore(StringView file, const std::vector<LayerEntry>& layers)
      : MirrorStore(StoreKind::VectorFile, String(file)) {
    // GDAL may give the one layer of a file no name, and then it goes by the file's.
    for (const LayerEntry& layer : layers) {
      const bool unnamed = layer.name.empty() && layers.size() == 1;
      layers_.push_back(
          {unnamed ? String(WithoutExtension(FileName(file))) : layer.name, layer.name, layer.has_shapes});
    }
  }

  // A path takes "\\" for "/", so a layer whose name holds either is found by a path that holds the other.
  HRESULT Find(StringView name, bool is_feature_dataset, Item* item) override {
    const auto steps = [](StringView text) { return ReplaceAll(text, u"\\", u"/"); };
    const auto layer = std::ranges::find_if(
        layers_, [&](const Original& each) { return EqualsIgnoringCase(steps(each.name), steps(name)); });
    return MirrorStore::Find(layer == layers_.end() ? name : StringView(layer->name), is_feature_dataset, item);
  }

  String PathOf(const Item& item) override { return layers_.size() == 1 ? Path() : JoinPath(Path(), item.name); }
  bool IsWritable(const Definition&) const override { return false; }

  // Nothing writes to the file's tables, so their rows need no mirror to be read. Once a filtered read has mirrored
  // them, every row is still read from the file, as the mirror keeps neither NaN nor -0 where the file may.
  HRESULT OpenPendingRows(const StoredTable& table, std::unique_ptr<FeatureReader>* reader) override {
    if (!table.Def().rows_pending) RETURN_IF_FAILED(RequireUnchanged(table.Def().file));
    const auto [file, layer] = Locate(table.Def().file);
    auto kept = std::make_unique<WarningReader>();
    RETURN_IF_FAILED(OpenFeatureReader(file, layer, &kept->changed, &kept->file));
    *reader = std::move(kept);
    return S_OK;
  }

  HRESULT PlaceTable(Item&, Definition&) override {
    return Failure(E_ACCESSDENIED, Format(u"Nothing can be created in \"%s\". Use a geodatabase or a folder.", Path()));
  }

 private:
  std::vector<Original> Originals() override { return layers_; }
  std::pair<String, String> Locate(const String& layer) const override { return {Path(), layer}; }

  std::vector<Original> layers_;
};

}  // namespace

StringArray TakeReadWarnings() {
  const std::lock_guard hold(read_warnings_lock);
  return std::exchange(read_warnings, {});
}

HRESULT OpenFolderStore(StringView folder, std::shared_ptr<Store>* store) {
  // What a killed writer left, which may be the half of a shapefile's replacement that it did not finish.
  SweepScratchFolders(folder);
  *store = std::make_shared<FolderStore>(folder);
  return (*store)->Open();
}

HRESULT OpenVectorFileStore(StringView file, std::shared_ptr<Store>* store) {
  std::vector<LayerEntry> layers;
  RETURN_IF_FAILED(ListLayers(file, &layers));
  *store = std::make_shared<VectorFileStore>(file, layers);
  return (*store)->Open();
}

}  // namespace trellion::gdb
