#include "src/framework/output_workspace.h"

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
  StringArray tried;
  for (const StringView setting : {environment::kWorkspace, environment::kScratchGdb}) {
    *workspace = OpenEnvironmentWorkspace(environment, setting, &tried.emplace_back());
    if (*workspace) return S_OK;
  }
  for (const String& path : tried) messages.AddInfo(message::kCannotOpen, {path});
  return E_FAIL;
}

}  // namespace trellion
