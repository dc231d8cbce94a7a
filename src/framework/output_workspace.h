#pragma once

#include "host/api/gp_environment.h"
#include "host/api/gp_messages.h"
#include "host/api/workspaces.h"

namespace trellion {

/// The path of the current workspace, or else of the scratch workspace, or else "in_memory".
String GetOutputWorkspace(IGPEnvironmentManager& environment);

/// The current workspace if that is a geodatabase, or else the scratch geodatabase. When neither opens, those that are
/// set are named in `messages`.
HRESULT OpenOutputWorkspace(IGPEnvironmentManager& environment, IGPMessages& messages, ComPtr<IWorkspace>* workspace);

/// An error when the layers would be kept in a folder. A folder holds tables but no layers, so a layer made there
/// would be gone when the command ends while its classes stayed in the scratch geodatabase, found by nothing.
GPMessage CheckLayersCanBeKept(IGPEnvironmentManager& environment);

}  // namespace trellion
