#include "src/framework/output_workspace.h"

#include "host/api/catalog.h"

namespace trellion {

String GetOutputWorkspace(IGPEnvironmentManager& environment) {
  for (const StringView setting : {environment::kWorkspace, environment::kScratchWorkspace}) {
    if (String path = environment.Text(setting); !path.empty()) return path;
  }
  return String(kMemoryWorkspace);
}

HRESULT OpenOutputWorkspace(IGPEnvironmentManager& environment, IGPMessages& messages, ComPtr<IWorkspace>* workspace) {
  StringArray tried;
  for (const StringView setting : {environment::kWorkspace, environment::kScratchGdb}) {
    const String& path = tried.emplace_back(environment.Text(setting));
    if (!path.empty() && SUCCEEDED(OpenDataset(path, workspace)) && (*workspace)->Kind() != WorkspaceType::FileSystem)
      return S_OK;
  }
  workspace->Reset();
  for (const String& path : tried) messages.AddInfo(message::kCannotOpen, {path});
  return E_FAIL;
}

}  // namespace trellion
