#include "cli/copy_command.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "host/api/catalog.h"
#include "host/geodatabase/catalog.h"
#include "host/geodatabase/field_matching.h"
#include "host/geodatabase/field_values.h"
#include "host/geodatabase/files/file_stores.h"
#include "host/geodatabase/files/geopackage_reader.h"
#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/files/vector_writer.h"
#include "host/geodatabase/names.h"
#include "host/geodatabase/sqlite.h"
#include "host/geodatabase/store.h"
#include "host/geoprocessing/session.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/write_wait.h"

namespace trellion {
namespace {

/// Of a date and time as ISO 8601 text, with milliseconds.
constexpr std::int32_t kLongestTimeText = 23;

class CopyRun {
 public:
  CopyRun(ITable& source, const QueryFilter& filter, const CopyOptions& options, CopyReport& report)
      : source_(source), source_fields_(source.Fields()), filter_(filter), options_(options), report_(report) {}

  HRESULT ToDatabase(const gdb::DatabasePath& path) {
    if (path.names.empty() || path.names.size() > 2) {
      return Failure(E_INVALIDARG, Format(u"Name the copy, as in \"%s\" or \"%s\".", JoinPath(path.workspace, u"NAME"),
                                          JoinPath(path.workspace, u"FEATURE_DATASET/NAME")));
    }
    ComPtr<IWorkspace> workspace;
    RETURN_IF_FAILED(CreateGeodatabase(path.workspace, &workspace));
    EditSession edits;
    RETURN_IF_FAILED(edits.Start(*workspace));
    ComPtr<IDatasetContainer> container = workspace;
    if (path.names.size() == 2) RETURN_IF_FAILED(OpenFeatureDataset(*workspace, path.names[0], &container));
    RETURN_IF_FAILED(CopyInto(*container, path.names.back()));
    return edits.Save();
  }

  /// Through the folder's workspace, which knows what a dBASE table can hold.
  HRESULT ToFolder(StringView path) {
    if (HasExtension(path, u"shp") && source_.Type() != DatasetType::FeatureClass) {
      return Failure(E_INVALIDARG, Format(u"\"%s\" has no shapes. Copy it to a .dbf file.", source_name_));
    }
    keeps_shapes_ = !HasExtension(path, u"dbf");
    ComPtr<IWorkspace> folder;
    RETURN_IF_FAILED(CreateFolders(ParentPath(path)));
    RETURN_IF_FAILED(OpenDataset(ParentPath(path), &folder));
    EditSession edits;
    RETURN_IF_FAILED(edits.Start(*folder));
    RETURN_IF_FAILED(CopyInto(*folder, FileName(path)));
    return edits.Save();
  }

  HRESULT ToFile(StringView path) {
    if (IsFolder(path)) return Failure(E_INVALIDARG, Format(u"\"%s\" is a folder. Name a file in it.", path));
    // Before any folder is made, which would stand in the way of the next try.
    RETURN_IF_FAILED(gdb::CheckWritableFormat(path));
    RETURN_IF_FAILED(CreateFolders(ParentPath(path)));
    // A write reads the file that it replaces, so one writer at a time writes in the folder, as in a folder of
    // shapefiles: a second that read the same file would replace the rows that the first added.
    FolderWriteLock lock;
    const HRESULT locked = lock.Acquire(ParentPath(path));
    if (locked == S_FALSE) return gdb::InUseFailure(Concat(u"\"", ParentPath(path), u"\""));
    RETURN_IF_FAILED(locked);
    // Looked at under the lock, since another writer may make or remove it until then.
    const bool exists = PathExists(path);
    if (exists) RETURN_IF_FAILED(MayWriteOver(path));
    // A copy that failed part way would leave neither, as the file is read while its replacement is written.
    if (exists && options_.overwrite && IsReadFrom(path)) return CannotReplace(path);
    if (exists && options_.overwrite) RETURN_IF_FAILED(MayReplaceWhole(path));
    report_.target = path;
    StringArray left_out;
    gdb::FieldRenames renamed;
    StringArray changed;
    // A file that a program which takes no lock makes meanwhile is kept, and this copy goes again as if it had come
    // after.
    const HRESULT written = gdb::WriteVectorFile(
        source_, path, {filter_, exists && options_.append, options_.reference, options_.cancel, &changed, !exists},
        &report_.rows, &left_out, &renamed);
    if (written != S_OK) return written;
    std::ranges::move(changed, std::back_inserter(report_.warnings));
    WarnOfLeftOut(left_out, path);
    WarnOfRenamed(source_fields_, renamed, path, HasExtension(path, u"gpkg"), false);
    return S_OK;
  }

 private:
  using FieldPair = gdb::FieldPair;

  ComPtr<ISpatialReference> NewReference() const {
    return options_.reference ? options_.reference : source_.SpatialReference();
  }

  /// Whether the source is read from the file `path`, by any name, as through a link: the file itself, or a table in it.
  bool IsReadFrom(StringView path) const {
    const String source = source_.CatalogPath();
    std::error_code error;
    for (const StringView file : {StringView(source), ParentPath(source)}) {
      if (!file.empty() && std::filesystem::equivalent(ToUtf8(file), ToUtf8(path), error)) return true;
    }
    return false;
  }

  static HRESULT CannotReplace(StringView path) {
    return Failure(E_INVALIDARG,
                   Format(u"The copy cannot replace \"%s\", which it reads from. Choose another name.", path));
  }

  /// The .dbf of a shapefile holds the values of its shapes, so a table without shapes in its place would break it.
  HRESULT CannotReplaceShapefile(StringView path, const ITable& shapefile) const {
    const String& whole = shapefile.CatalogPath();
    const String instead = As<IFeatureClass>(&source_)
                               ? String(u"Copy to the shapefile with --overwrite to replace it, or choose another name.")
                               : String(u"Choose another name.");
    return Failure(E_INVALIDARG, Format(u"The copy cannot replace \"%s\": it is the table of the shapefile \"%s\", which "
                                        u"a table without shapes would break. %s",
                                        path, whole, instead));
  }

  /// The tables, sheets or layers of a file that holds several, as "tables \"a\", \"b\""; empty for one of a single
  /// table, which a copy replaces or appends to as a whole. `with_tiles` counts a GeoPackage's tables of tiles too,
  /// which an append leaves as they are, but a new file would lose.
  static String HeldTables(StringView path, bool with_tiles = false) {
    // The others hold one alone, and a file of JSON would be read whole just to learn so.
    constexpr StringView kHoldingSeveral[] = {u"gpkg", u"xlsx", u"ods", u"gml", u"kml"};
    if (std::ranges::none_of(kHoldingSeveral, [&](StringView ending) { return HasExtension(path, ending); }))
      return {};
    // A GeoPackage may hold tables of tiles too, which no reader lists as layers.
    if (HasExtension(path, u"gpkg")) {
      const auto is_vector = [](StringView kind) { return kind == u"features" || kind == u"attributes"; };
      auto contents = gdb::GeoPackageContents(path);
      // A table or view made with SQL alone is read as a layer too, and a new file would lose it.
      for (String& unlisted : gdb::UnlistedGeoPackageTables(path)) contents.emplace_back(std::move(unlisted), u"attributes");
      if (!with_tiles) std::erase_if(contents, [&](const auto& entry) { return !is_vector(entry.second); });
      if (contents.empty() || (contents.size() == 1 && is_vector(contents.front().second))) return {};
      StringArray names;
      for (const auto& [table, kind] : contents) {
        names.push_back(is_vector(kind) ? Concat(u"\"", table, u"\"") : Concat(u"\"", table, u"\" (", kind, u")"));
      }
      return Concat(contents.size() == 1 ? u"table " : u"tables ", Join(names, u", "));
    }
    std::vector<gdb::LayerEntry> layers;
    // A file that cannot be read holds no table that a reader would miss, and is replaced as one of a table is.
    if (FAILED(gdb::ListLayers(path, &layers))) {
      ClearErrorInfo();
      return {};
    }
    if (layers.size() < 2) return {};
    StringArray names;
    for (const gdb::LayerEntry& layer : layers) names.push_back(Concat(u"\"", layer.name, u"\""));
    const StringView kind = HasExtension(path, u"gpkg")                                  ? u"tables"
                            : HasExtension(path, u"xlsx") || HasExtension(path, u"ods") ? u"sheets"
                                                                                         : u"layers";
    return Concat(kind, u" ", Join(names, u", "));
  }

  /// A copy writes a whole file, so one of several tables, sheets or layers would lose those that it was not asked to
  /// replace, as an append to it is refused.
  static HRESULT MayReplaceWhole(StringView path) {
    const String held = HeldTables(path, true);
    if (held.empty()) return S_OK;
    // "table" alone, as of a GeoPackage of tiles alone.
    const StringView lost = held.starts_with(u"table ") ? u"that table" : u"every one of them";
    return Failure(E_INVALIDARG, Format(u"\"%s\" holds the %s, and --overwrite would replace the whole file, %s with "
                                        u"it: a copy writes a file, not a table within one. %s",
                                        path, held, lost, kElsewhere));
  }

  HRESULT MayWriteOver(StringView path) const {
    if (options_.append || options_.overwrite) return S_OK;
    // Neither option would do for a file of several tables, which is told so rather than advised to take one.
    if (const String held = HeldTables(path); !held.empty()) {
      return Failure(data_error::kTableExists,
                     Format(u"\"%s\" already exists and holds the %s, so a copy can neither replace it, which would "
                            u"lose them all, nor add to one of them. %s",
                            path, held, kElsewhere));
    }
    return Failure(data_error::kTableExists,
                   Format(u"\"%s\" already exists. Use --overwrite to replace it, or --append to add to it.", path));
  }

  static constexpr StringView kElsewhere =
      u"Copy to another file, or to a table of a .gdb folder, which holds many, as in NAME.gdb/TABLE.";

  HRESULT OpenFeatureDataset(IWorkspace& workspace, StringView name, ComPtr<IDatasetContainer>* container) const {
    ComPtr<IFeatureDataset> dataset;
    HRESULT result = workspace.OpenFeatureDataset(name, &dataset);
    if (result == data_error::kNotFound) result = workspace.CreateFeatureDataset(name, NewReference().Get(), &dataset);
    *container = dataset;
    return result;
  }

  HRESULT CopyInto(IDatasetContainer& container, StringView name) {
    const String path = JoinPath(container.CatalogPath(), name);
    ComPtr<ITable> target;
    const HRESULT opened = OpenDataset(path, &target);
    // A shapefile that cannot be read, as one without its .shx, is still replaced whole, which reads nothing of it.
    const bool unread = FAILED(opened) && opened != data_error::kNotFound && options_.overwrite && keeps_shapes_ &&
                        container.Workspace()->Kind() == WorkspaceType::FileSystem && HasExtension(path, u"shp");
    if (unread) ClearErrorInfo();
    if (opened != data_error::kNotFound && !unread) RETURN_IF_FAILED(opened);
    if (target) RETURN_IF_FAILED(MayWriteOver(path));
    if (target && options_.append) {
      RETURN_IF_FAILED(CheckAppendedShapes(*target));
      return CopyRows(*target, MatchByName(source_fields_, *target, path));
    }
    if (target && target->CatalogPath() == source_.CatalogPath()) return CannotReplace(target->CatalogPath());
    if (target && !keeps_shapes_ && As<IFeatureClass>(target)) return CannotReplaceShapefile(path, *target);

    FieldDefs named = FieldsAsNamedIn(*container.Workspace(), path);
    if (container.Workspace()->Kind() == WorkspaceType::FileSystem) RETURN_IF_FAILED(KeepTimesOfDay(named, path));
    FieldDefs fields = named;
    fields.SetSpatialReference(NewReference().Get());
    if (!keeps_shapes_ && As<IFeatureClass>(&source_)) fields.Remove(fields.Find(FieldType::Geometry));
    RETURN_IF_FAILED(target || unread ? container.ReplaceTable(name, fields, &target)
                                      : container.CreateTable(name, fields, &target));
    RETURN_IF_FAILED(target->SetAlias(source_.Alias()));
    RETURN_IF_FAILED(target->SetSubtypes(source_.GetSubtypes()));
    return CopyRows(*target, MatchByName(named, *target, path));
  }

  /// Before any row is copied, so that the user learns which class refuses which shapes, or leaves out what of them.
  HRESULT CheckAppendedShapes(const ITable& target) {
    const FieldDefs fields = target.Fields();
    const std::int32_t given = source_fields_.Find(FieldType::Geometry);
    const std::int32_t held = fields.Find(FieldType::Geometry);
    if (given == kNoField || held == kNoField) return S_OK;
    const GeometryDef& from = source_fields_[given].geometry;
    const GeometryDef& to = fields[held].geometry;
    // A class of an analysis is named as its sub-layer, which has no path of its own.
    const String shown = gdb::TableNameForMessages(target);
    const String target_name = shown == target.Name() ? target.CatalogPath() : shown;
    RETURN_IF_FAILED(gdb::CheckAppendedShapes(source_name_, from.type, target_name, to.type));
    String left_out = gdb::DimensionsLeftOut(source_name_, from, target_name, to.has_z, to.has_m);
    if (!left_out.empty()) report_.warnings.push_back(std::move(left_out));
    // Shapes are written as they are where the source or the target tells no system, so they read back in another.
    String unknown = gdb::AppendedWithoutReference(source_name_, from.spatial_reference.Get(), target_name,
                                                   to.spatial_reference.Get());
    if (!unknown.empty()) report_.warnings.push_back(std::move(unknown));
    return S_OK;
  }

  /// The nearest names that the target accepts, each distinct: a dBASE table's have at most 10 characters.
  FieldDefs FieldsAsNamedIn(const IWorkspace& workspace, StringView target) {
    FieldDefs fields = workspace.ValidFields(source_fields_);
    gdb::FieldRenames renamed;
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
      const FieldDef& source = source_fields_[i];
      const String named = gdb::NameInSource(source_, i);
      if (fields[i].name == named) continue;
      if (fields[i].name != source.name) fields.Edit(i).alias = named;
      // The store fills the others, or a shapefile keeps them apart from its table.
      if (source.editable && source.type != FieldType::Geometry) renamed.emplace_back(named, fields[i].name);
    }
    const bool names_own = workspace.Kind() != WorkspaceType::FileSystem;
    if (names_own) NameKeyAsItsOwn(fields);
    WarnOfRenamed(fields, renamed, target, names_own, names_own);
    return fields;
  }

  /// A file holds no name for its key: a folder's table calls it FID, for the number of the record that it is, and
  /// another file ObjectID, so a geodatabase gives it the name of a key of its own, ObjectID, from a file of any kind.
  void NameKeyAsItsOwn(FieldDefs& fields) const {
    const ComPtr<IWorkspace> workspace = source_.Workspace();
    const std::int32_t key = fields.Find(FieldType::ObjectId);
    if (!workspace || workspace->Kind() != WorkspaceType::FileSystem || key == kNoField) return;
    FieldDefs others = fields;
    others.Remove(key);
    fields.Edit(key).name = gdb::UnusedFieldName(others, u"ObjectID");
  }

  /// A dBASE date has no time of day, so a date field whose values have one is written as text, as in
  /// 2030-01-07T08:30:00.
  HRESULT KeepTimesOfDay(FieldDefs& fields, StringView target) {
    std::vector<std::int32_t> dates;
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
      if (fields[i].type == FieldType::Date && fields[i].editable) dates.push_back(i);
    }
    std::vector<bool> has_time(dates.size());
    if (!dates.empty()) {
      RETURN_IF_FAILED(ForEachRow(source_, filter_, [&](const IRow& row) {
        for (std::size_t k = 0; k < dates.size(); ++k) {
          const Variant& value = row.Value(dates[k]);
          has_time[k] = has_time[k] || (value.Type() == VT_DATE && std::fmod(value.ToDouble().value_or(0), 1) != 0);
        }
        return S_OK;
      }));
    }
    StringArray as_text;
    for (std::size_t k = 0; k < dates.size(); ++k) {
      if (!has_time[k]) continue;
      FieldDef& field = fields.Edit(dates[k]);
      field = {.name = field.name, .type = FieldType::Text, .length = kLongestTimeText, .alias = field.alias};
      as_text.push_back(field.name);
    }
    if (!as_text.empty()) {
      report_.warnings.push_back(Format(u"A date field of \"%s\" cannot hold a time of day, so %s %s written as text.",
                                        FileName(target), Join(as_text, u", "), as_text.size() == 1 ? u"is" : u"are"));
    }
    return S_OK;
  }

  /// Whether each field goes to the same place in the target, and every field that the target takes has one.
  static bool FillsInPlace(const std::vector<FieldPair>& pairs, const FieldDefs& target) {
    std::vector<bool> filled(target.Count());
    for (const auto& [from, to] : pairs) {
      if (from != to) return false;
      filled[to] = true;
    }
    for (std::int32_t i = 0; i < target.Count(); ++i) {
      if (target[i].editable && !filled[i]) return false;
    }
    return true;
  }

  std::vector<FieldPair> MatchByName(const FieldDefs& from, const ITable& target, StringView path) {
    gdb::MatchedFields matched = gdb::MatchFieldsByName(from, target.Fields(), target.Workspace()->ValidFields(from));
    WarnOfLeftOut(matched.left_out, path);
    return std::move(matched.pairs);
  }

  /// The key or the shapes of a file, which a target that `names_key` or `names_shapes` names as they are, where they
  /// are named as ObjectID_1 or Shape_1 since the file has a field of its own named ObjectID or Shape.
  String OwnFieldsRenamed(const FieldDefs& named, bool names_key, bool names_shapes) const {
    const ComPtr<IWorkspace> workspace = source_.Workspace();
    if (!workspace || workspace->Kind() != WorkspaceType::FileSystem) return {};
    StringArray kinds, names, plain_names;
    for (const FieldDef& own : named) {
      const bool is_key = own.type == FieldType::ObjectId && names_key;
      const bool is_shapes = own.type == FieldType::Geometry && names_shapes;
      const std::size_t suffix = own.name.rfind(u'_');
      if ((!is_key && !is_shapes) || suffix == String::npos) continue;
      const String plain = own.name.substr(0, suffix);
      const std::int32_t taken = source_fields_.Find(plain);
      if (taken == kNoField || !source_fields_[taken].editable) continue;
      kinds.emplace_back(is_key ? u"key" : u"shapes");
      names.push_back(own.name);
      plain_names.push_back(source_fields_[taken].name);
    }
    if (kinds.empty()) return {};
    const bool one = kinds.size() == 1;
    return Format(u"its %s as %s, as the %s %s of \"%s\" %s", Join(kinds, u" and "), Join(names, u" and "),
                  one ? u"field" : u"fields", Join(plain_names, u" and "), source_name_,
                  one ? u"keeps its name" : u"keep their names");
  }

  /// Once for all of them, so that a user can find each field in the copy.
  /// `named` are the fields as the target names them.
  void WarnOfRenamed(const FieldDefs& named, const gdb::FieldRenames& renamed, StringView target, bool names_key,
                     bool names_shapes) {
    StringArray pairs;
    for (const auto& [from, to] : renamed) pairs.push_back(Concat(from, u" as ", to));
    const String own = OwnFieldsRenamed(named, names_key, names_shapes);
    if (pairs.empty() && own.empty()) return;
    String list = Join(pairs, u", ");
    if (!own.empty()) list += Concat(pairs.empty() ? u"" : u", and ", own);
    report_.warnings.push_back(Format(u"Some fields are renamed to suit \"%s\": %s.", FileName(target), list));
  }

  void WarnOfLeftOut(const StringArray& left_out, StringView target) {
    if (!left_out.empty()) {
      report_.warnings.push_back(Format(u"\"%s\" has no field for %s, which %s left out.", FileName(target),
                                        Join(left_out, u", "), left_out.size() == 1 ? u"was" : u"were"));
    }
  }

  HRESULT CopyRows(ITable& target, const std::vector<FieldPair>& pairs) {
    report_.target = target.CatalogPath();
    RETURN_IF_FAILED(source_.RowCount(filter_, &report_.rows));
    ProgressScope progress(options_.cancel, Concat(u"Copying ", source_name_), report_.rows);

    ComPtr<IInsertCursor> cursor;
    RETURN_IF_FAILED(target.OpenInsertCursor(&cursor));
    const ComPtr<IRowBuffer> buffer = target.CreateRowBuffer();
    // The target converts what it stores as its buffer would, so a row whose fields all have their places there goes
    // in as it was read, without a copy of each value.
    const bool as_read = FillsInPlace(pairs, target.Fields());
    const FieldDefs target_fields = target.Fields();
    // A row would round a real given to a field of integers, where a copy takes a value as it is or refuses it.
    std::vector<FieldPair> to_integers;
    for (const FieldPair& pair : pairs) {
      const FieldType type = target_fields[pair.second].type;
      if (type == FieldType::Short || type == FieldType::Long) to_integers.push_back(pair);
    }
    const auto copy = [&](const IRow& row) {
      for (const auto& [from, to] : to_integers)
        RETURN_IF_FAILED(CheckWholeNumber(target_fields[to], row.Value(from)));
      if (as_read) return cursor->Insert(row);
      for (const auto& [from, to] : pairs) {
        // Converted here, where the row of the source is known, so that what is told of a value stored otherwise
        // names it, where the buffer would name only a new row of the target.
        Variant value = row.Value(from);
        const FieldDef& field = target_fields[to];
        if (field.editable && field.type != FieldType::Geometry && !gdb::Fits(field, value))
          RETURN_IF_FAILED(gdb::Coerce(field, value, {.table = source_name_, .id = row.Id()}));
        RETURN_IF_FAILED(buffer->SetValue(to, std::move(value)));
      }
      return cursor->Insert(*buffer);
    };
    RETURN_IF_FAILED(ForEachRow(source_, filter_, [&](const IRow& row) {
      const HRESULT result = copy(row);
      if (SUCCEEDED(result)) return progress.Step();
      return Failure(result,
                     Format(u"Cannot copy row %d of \"%s\". %s", row.Id(), source_name_, DescribeFailure(result)));
    }));
    return cursor->Flush();
  }

  ITable& source_;
  const String source_name_ = gdb::TableNameForMessages(source_);
  const FieldDefs source_fields_;
  const QueryFilter& filter_;
  const CopyOptions& options_;
  CopyReport& report_;
  bool keeps_shapes_ = true;
};

namespace fs = std::filesystem;

/// The files that a shapefile or a dBASE table is written as, beside the one that its path names.
constexpr StringView kSetMembers[] = {u"shp", u"shx", u"dbf", u"prj", u"cpg", u"qix", u"sbn", u"sbx"};

/// The file that `path` names once each link of its last part is followed, as a link may name another.
HRESULT FollowLinks(const fs::path& path, fs::path* real) {
  constexpr int kLongestChain = 40;
  fs::path at = path;
  std::error_code error;
  for (int step = 0; fs::is_symlink(at, error); ++step) {
    if (step == kLongestChain) {
      return Failure(E_INVALIDARG, Format(u"\"%s\" is a link that leads back to itself.", FromUtf8(path.string())));
    }
    const fs::path next = fs::read_symlink(at, error);
    if (error) return Failure(E_FAIL, Format(u"Cannot read the link \"%s\".", FromUtf8(at.string())));
    at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
  }
  *real = at;
  return S_OK;
}

/// A copy to a link writes to the file that the link names and keeps the link, so the real file's folder is where the
/// new version is made and renamed into place. The files of a shapefile go together, so their links must name files of
/// one set in one folder.
HRESULT ResolveLinkedTarget(StringView target, String* resolved) {
  *resolved = String(target);
  if (IsInMemory(target) || gdb::SplitDatabasePath(target)) return S_OK;
  const fs::path given(ToUtf8(AbsolutePath(target)));
  fs::path real;
  RETURN_IF_FAILED(FollowLinks(given, &real));
  if (gdb::IsFolderTable(target)) {
    std::error_code error;
    for (const StringView extension : kSetMembers) {
      fs::path member = given;
      member.replace_extension(ToUtf8(extension));
      if (member == given || !fs::is_symlink(member, error)) continue;
      fs::path member_real;
      RETURN_IF_FAILED(FollowLinks(member, &member_real));
      fs::path expected = real;
      expected.replace_extension(ToUtf8(extension));
      if (member_real != expected) {
        return Failure(E_INVALIDARG,
                       Format(u"The files of \"%s\" are links to files of different sets or folders, as \"%s\" is a "
                              u"link to \"%s\". Link them all into one folder, or copy to another name.",
                              target, FromUtf8(member.filename().string()), FromUtf8(member_real.string())));
      }
    }
  }
  if (real == given) return S_OK;
  std::error_code error;
  if (!fs::exists(real, error) && !fs::is_directory(real.parent_path(), error)) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" is a link to \"%s\", which cannot be made: its folder does not exist.",
                                        target, FromUtf8(real.string())));
  }
  *resolved = FromUtf8(real.string());
  return S_OK;
}

/// A new geodatabase or folder is made under a scratch name beside its place, so that it appears only once the copy
/// stands. `made_meanwhile` tells that another command made that place, or the new file, first, and nothing was copied.
HRESULT CopyOnce(ITable& source, const QueryFilter& filter, StringView target, const CopyOptions& options,
                 CopyReport* report, bool* made_meanwhile) {
  CopyRun run(source, filter, options, *report);
  const std::optional<gdb::DatabasePath> path = gdb::SplitDatabasePath(target);
  // A new geodatabase is made in a scratch folder beside its place, which is itself made in one where it is missing.
  if (path && !IsInMemory(target) && !PathExists(JoinPath(path->workspace, gdb::kDatabaseFile))) {
    RETURN_IF_FAILED(gdb::CheckGeodatabasePathLength(u"create", path->workspace, PathExists(path->workspace) ? 1 : 2));
  }
  // A file is written in a scratch folder beside its place, where the folders on its way, when they are missing, are
  // first made in one too, so it is told of by the path given.
  if (const String file = AbsolutePath(target); !path && !IsInMemory(target)) {
    const int scratch_folders = IsFolder(ParentPath(file)) ? 1 : 2;
    RETURN_IF_FAILED(gdb::CheckWrittenPath(file, options.append && PathExists(file), scratch_folders));
  }
  if (!IsInMemory(target)) SweepUnfinishedWorkspaces(target);
  const StagedFolders staged(IsInMemory(target) ? StringView()
                             : path             ? StringView(path->workspace)
                                                : ParentPath(AbsolutePath(target)));
  RETURN_IF_FAILED(path ? staged.Unmade(u"create", path->workspace) : staged.Unmade(u"write", AbsolutePath(target)));
  const String place = staged.Stage(target);
  const std::optional<gdb::DatabasePath> staged_path = gdb::SplitDatabasePath(place);
  HRESULT result = staged_path                 ? run.ToDatabase(*staged_path)
                   : gdb::IsFolderTable(place) ? run.ToFolder(AbsolutePath(place))
                                               : run.ToFile(AbsolutePath(place));
  for (String& warning : gdb::TakeReadWarnings()) report->warnings.push_back(std::move(warning));
  if (result == S_OK) result = staged.Place();
  // A copy that failed stored no value in place of another.
  StringArray stored_as_null = gdb::TakeNotANumberWarnings();
  if (result == S_OK) std::ranges::move(stored_as_null, std::back_inserter(report->warnings));
  *made_meanwhile = result == S_FALSE;
  report->target = staged.Unstage(report->target);
  for (String& warning : report->warnings) warning = staged.Unstage(warning);
  return staged.Unstage(result);
}

HRESULT CopyToPlace(ITable& source, const QueryFilter& filter, StringView target, const CopyOptions& options,
                    CopyReport* report) {
  bool made_meanwhile = false;
  RETURN_IF_FAILED(CopyOnce(source, filter, target, options, report, &made_meanwhile));
  if (made_meanwhile) {
    // Into what the other command made, as if this one had come after it.
    *report = {};
    RETURN_IF_FAILED(CopyOnce(source, filter, target, options, report, &made_meanwhile));
  }
  // What the copy wrote stands, whoever made the place where it lies.
  if (!made_meanwhile && !IsInMemory(target)) FinishFolders(target);
  if (!made_meanwhile) return S_OK;
  return Failure(
      E_FAIL, Format(u"Other commands made \"%s\" again and again while this one copied to it. Copy again.", target));
}

}  // namespace

HRESULT CopyTable(ITable& source, const QueryFilter& filter, StringView target, const CopyOptions& options,
                  CopyReport* report) {
  String real;
  RETURN_IF_FAILED(ResolveLinkedTarget(target, &real));
  return CopyToPlace(source, filter, real, options, report);
}

}  // namespace trellion
