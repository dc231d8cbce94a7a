#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "host/api/gp_environment.h"
#include "host/api/server_log.h"
#include "host/geoprocessing/layer_map.h"
#include "platform/files.h"

namespace trellion {

struct SessionOptions {
  String workspace;          ///< Made when it is missing: a geodatabase if it ends in ".gdb", otherwise a folder.
  String scratch_workspace;  ///< Likewise. By default "scratch.gdb" beside the workspace, made once it is needed.
  String output_coordinate_system;
  bool overwrite = false;
  /// Without it a missing workspace stays missing: names are looked up in it all the same, and it holds no layers.
  bool makes_workspaces = true;
  std::function<void(StringView)> server_log;  ///< Takes the lines of the server log; without it they are dropped.
};

ComPtr<IGPEnvironmentManager> MakeEnvironmentManager();

/// Removes what runs that were killed left unfinished on the way to `path`, where it is still nothing but the empty
/// folders on the way to a workspace that nothing was written to.
void SweepUnfinishedWorkspaces(StringView path);
/// Writes to the log of the current session.
ComPtr<IServerLogger> MakeServerLogger();

/// The environment and the map of one command. While it lives it is the current session, which is where the
/// geoprocessing utilities look names up.
class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  /// The latest session that is still alive; without any, one that has no workspace.
  static Session& Current();

  HRESULT Open(const SessionOptions& options);
  /// Removes the workspaces that `Open` made, as a failed run leaves nothing behind.
  void RemoveWhatItMade() const;
  /// Says that the command has succeeded, so that the workspaces stand, whoever made them; those that it made and left
  /// empty are removed, as they were made for nothing.
  void KeepWhatItWrote() const;

  /// The workspace as the user gave it, where there was none as the command began; empty otherwise.
  const String& MissingWorkspace() const { return missing_workspace_; }
  /// Whether the command was given no workspace, so that a name is looked up among the layers alone.
  bool HasNoWorkspaceGiven() const { return no_workspace_given_; }

  IGPEnvironmentManager& Environment() { return *environment_; }
  LayerMap& Map() { return map_; }
  /// Holds on to an input file, which is opened again at each validation and may be slow to read.
  void KeepOpen(const ComPtr<ITable>& table);
  void Log(StringView line) const;

 private:
  struct Detached {};
  explicit Session(Detached) : environment_(MakeEnvironmentManager()) {}

  ComPtr<IGPEnvironmentManager> environment_;
  LayerMap map_;
  std::function<void(StringView)> server_log_;
  std::vector<ComPtr<ITable>> kept_;
  /// The workspace and the scratch workspace, as they were opened, and what was made of them.
  ComPtr<IWorkspace> opened_[2];
  std::optional<UnfinishedFolders> made_[2];
  StringArray paths_;
  String missing_workspace_;
  bool no_workspace_given_ = false;
};

}  // namespace trellion
