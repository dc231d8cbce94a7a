#include "src/framework/output_workspace.h"

#include <utility>

#include "host/api/catalog.h"

namespace trellion {
namespace {

/// Null unless the setting names a geodatabase that opens.
ComPtr<IWorkspace> OpenEnvironmentWorkspace(IGPEnvironmentManager& environment, StringView setting, String* path) {
  *path = environment.Text(setting);
  ComPtr<IWorkspace> workspace;
  if (path->empty() || FAILED(OpenDataset(*path, &workspace))) return nullptr;
  return workspace->Kind() == WorkspaceType::FileSystem ? nullptr : workspace;
}

}  // namespace

String GetOutputWorkspace(IGPEnvironmentManager& environment) {
  for (const StringView setting : {environment::kWorkspace, environment::kScratchWorkspace}) {
    if (String path = environment.Text(setting); !path.empty()) return path;
  }
  return String(kMemoryWorkspace);
}

HRESULT OpenOutputWorkspace(IGPEnvironmentManager& environment, IGPMessages& messages, ComPtr<IWorkspace>* workspace) {
  StringArray unopened;
  for (const StringView setting : {environment::kWorkspace, environment::kScratchGdb}) {
    String path;
    *workspace = OpenEnvironmentWorkspace(environment, setting, &path);
    if (*workspace) return S_OK;
    // A setting left empty names nothing that could have been opened.
    if (!path.empty()) unopened.push_back(std::move(path));
  }
  for (const String& path : unopened) messages.AddInfo(message::kCannotOpen, {path});
  return E_FAIL;
}

GPMessage CheckLayersCanBeKept(IGPEnvironmentManager& environment) {
  // Layers are kept where the host looks their names up: in the workspace, or without one in the scratch workspace.
  const String path = GetOutputWorkspace(environment);
  ComPtr<IWorkspace> workspace;
  if (FAILED(OpenDataset(path, &workspace))) {
    ClearErrorInfo();
    return {};
  }
  if (workspace->Kind() != WorkspaceType::FileSystem) return {};
  return GPMessage::Error(message::kFolderKeepsNoLayers, {path});
}

}  // namespace trellion
