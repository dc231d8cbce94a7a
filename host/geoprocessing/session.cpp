#include "host/geoprocessing/session.h"

#include <algorithm>
#include <map>

#include "host/api/catalog.h"
#include "host/geoprocessing/messages.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

std::vector<Session*> live_sessions;

bool IsGeodatabasePath(StringView path) { return HasExtension(path, u"gdb"); }

ComPtr<IGPValue> PathValue(const Guid& value_class, StringView path) {
  auto value = Create<IGPValue>(value_class);
  value->SetAsText(path);
  return value;
}

HRESULT OpenOrCreateWorkspace(StringView path, ComPtr<IWorkspace>* workspace) {
  if (EqualsIgnoringCase(path, kMemoryWorkspace)) return OpenDataset(path, workspace);
  const String absolute = AbsolutePath(path);
  if (IsGeodatabasePath(absolute)) return CreateGeodatabase(absolute, workspace);
  if (!PathExists(absolute)) RETURN_IF_FAILED(CreateFolders(absolute));
  return OpenDataset(absolute, workspace);
}

constexpr StringView kDatabaseFile = u"data.gpkg";

/// The prefix of the files that a workspace holds of itself while nothing is written to it: a geodatabase has its
/// database file alone, with the log beside it while it is open; a folder holds nothing.
StringView OwnFilesPrefix(StringView path) { return IsGeodatabasePath(path) ? kDatabaseFile : u""; }

/// Whether there is a workspace to open: a geodatabase's folder may stand empty, as a user made it for one, until a
/// command that writes there makes the geodatabase in it.
bool WorkspaceStands(StringView path) {
  return IsGeodatabasePath(path) ? PathExists(JoinPath(path, kDatabaseFile)) : PathExists(path);
}

class EnvironmentManager final : public ComObject<IGPEnvironmentManager> {
 public:
  ComPtr<IGPValue> FindEnvironment(StringView name) override {
    if (const auto found = values_.find(name); found != values_.end()) return found->second;
    if (EqualsIgnoringCase(name, environment::kScratchGdb)) return ScratchGeodatabase();
    if (EqualsIgnoringCase(name, environment::kScratchFolder)) return ScratchFolder();
    return nullptr;
  }

  void SetEnvironment(StringView name, ComPtr<IGPValue> value) override { values_[String(name)] = std::move(value); }

 private:
  String ScratchOnDisk() {
    const String scratch = GetScratchWorkspace();
    return scratch == kMemoryWorkspace ? String() : scratch;
  }

  ComPtr<IGPValue> ScratchGeodatabase() {
    const String scratch = ScratchOnDisk();
    if (scratch.empty()) return nullptr;
    const String path = IsGeodatabasePath(scratch) ? scratch : JoinPath(scratch, u"scratch.gdb");
    ComPtr<IWorkspace> workspace;
    return SUCCEEDED(CreateGeodatabase(path, &workspace)) ? PathValue(clsid::kDEWorkspace, path) : nullptr;
  }

  ComPtr<IGPValue> ScratchFolder() {
    const String scratch = ScratchOnDisk();
    const String path = scratch.empty()              ? TempFolder()
                        : IsGeodatabasePath(scratch) ? JoinPath(ParentPath(scratch), u"scratch")
                                                     : scratch;
    return SUCCEEDED(CreateFolders(path)) ? PathValue(clsid::kDEFolder, path) : nullptr;
  }

  std::map<String, ComPtr<IGPValue>, LessIgnoringCase> values_;
};

class ServerLogger final : public ComObject<IServerLogger> {
 public:
  void LogMessage(std::int32_t level, StringView method, std::int32_t code, double elapsed_seconds,
                  StringView text) override {
    Session::Current().Log(Format(u"level %d %s %d %.3f s %s", level, method, code, elapsed_seconds, text));
  }
};

}  // namespace

ComPtr<IServerLogger> MakeServerLogger() { return MakeObject<ServerLogger>(); }

ComPtr<IGPEnvironmentManager> MakeEnvironmentManager() { return MakeObject<EnvironmentManager>(); }

void SweepUnfinishedWorkspaces(StringView path) {
  SweepUnfinishedFolders(path, [](StringView workspace) {
    ComPtr<IWorkspace> opened;
    // It holds no tables and no layers.
    const bool is_unwritten =
        SUCCEEDED(OpenDataset(workspace, &opened)) && opened->Contents().empty() && LayerMap(opened).Names().empty();
    ClearErrorInfo();
    return is_unwritten;
  });
}

Session::Session() : Session(Detached{}) { live_sessions.push_back(this); }

Session::~Session() { std::erase(live_sessions, this); }

Session& Session::Current() {
  static Session without_workspace(Detached{});
  return live_sessions.empty() ? without_workspace : *live_sessions.back();
}

void Session::RemoveWhatItMade() const {
  for (const std::optional<UnfinishedFolders>& made : made_)
    if (made) made->Remove();
}

void Session::KeepWhatItWrote() const {
  for (int i = 0; i < 2; ++i) {
    const ComPtr<IWorkspace>& workspace = opened_[i];
    if (!made_[i] || !workspace || !workspace->Contents().empty()) continue;
    if (workspace == map_.Workspace() && !map_.Names().empty()) continue;
    if (made_[i]->HoldsNothingElse()) made_[i]->Remove();
  }
  for (const String& path : paths_) FinishFolders(path);
}

HRESULT Session::Open(const SessionOptions& options) {
  server_log_ = options.server_log;
  // What a killed run left in the temporary folder is no workspace's, so it goes at the start of every command that
  // opens one, or none, rather than only once another run makes temporary data.
  SweepTempFolder();
  ComPtr<IWorkspace>& workspace = opened_[0];
  ComPtr<IWorkspace>& scratch = opened_[1];
  String places[2];
  for (int i = 0; const String& path : {options.workspace, options.scratch_workspace}) {
    String& place = places[i];
    std::optional<UnfinishedFolders>& made = made_[i++];
    if (path.empty()) continue;
    place = IsInMemory(path) ? String(kMemoryWorkspace) : AbsolutePath(path);
    if (IsInMemory(path)) continue;
    // A file is neither, and would be told of as one of a format that cannot be read, or as a workspace missing.
    if (PathExists(place) && !IsFolder(place)) {
      return Failure(E_INVALIDARG, Format(u"The %s \"%s\" is a file, not a geodatabase or a folder. Give a folder, "
                                          u"or a geodatabase such as city.gdb.",
                                          i == 1 ? u"workspace" : u"scratch workspace", path));
    }
    // What a killed run was making there is gone before anything is looked up.
    SweepUnfinishedWorkspaces(place);
    paths_.push_back(place);
    if (options.makes_workspaces) made.emplace(place, OwnFilesPrefix(place));
  }
  if (!places[0].empty() && places[0] != kMemoryWorkspace && !WorkspaceStands(places[0]))
    missing_workspace_ = options.workspace;
  no_workspace_given_ = options.workspace.empty();
  const auto open = [&](const String& path, ComPtr<IWorkspace>* opened) {
    if (path.empty() || (!options.makes_workspaces && !WorkspaceStands(path) && !IsInMemory(path))) return S_OK;
    return OpenOrCreateWorkspace(path, opened);
  };
  RETURN_IF_FAILED(open(places[0], &workspace));
  RETURN_IF_FAILED(open(places[1], &scratch));
  map_ = LayerMap(workspace ? workspace : scratch);

  const auto set_workspace = [&](StringView name, StringView path) {
    environment_->SetEnvironment(name, PathValue(clsid::kDEWorkspace, path));
  };
  // A workspace that is missing is where names are looked up all the same.
  const String workspace_path = workspace ? workspace->CatalogPath() : places[0];
  if (!workspace_path.empty()) set_workspace(environment::kWorkspace, workspace_path);
  if (scratch || !places[1].empty()) {
    set_workspace(environment::kScratchWorkspace, scratch ? scratch->CatalogPath() : places[1]);
  } else if (!workspace_path.empty() && workspace_path != kMemoryWorkspace) {
    set_workspace(environment::kScratchWorkspace, JoinPath(ParentPath(workspace_path), u"scratch.gdb"));
  }
  environment_->SetEnvironment(environment::kOverwriteOutput,
                               As<IGPValue>(CreateScalar<IGPBoolean>(clsid::kGPBoolean, options.overwrite)));

  if (options.output_coordinate_system.empty()) return S_OK;
  const auto reference = Create<IGPValue>(clsid::kGPSpatialReference);
  if (const GPMessage problem = reference->SetAsText(options.output_coordinate_system); problem.IsError())
    return Failure(E_INVALIDARG, MessageText(problem.code, problem.inserts));
  environment_->SetEnvironment(environment::kOutputCoordinateSystem, reference);
  return S_OK;
}

void Session::Log(StringView line) const {
  if (server_log_) server_log_(line);
}

void Session::KeepOpen(const ComPtr<ITable>& table) {
  const auto same_file = [&](const auto& kept) { return kept->CatalogPath() == table->CatalogPath(); };
  if (!live_sessions.empty() && std::ranges::none_of(kept_, same_file)) kept_.push_back(table);
}

}  // namespace trellion
