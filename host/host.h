#pragma once

#include "platform/result.h"

namespace trellion {

/// Registers the host's classes, loads the module that lies beside the running program and has it register its own
/// classes, in memory. Later calls only repeat the first one's result.
HRESULT StartHost();

}  // namespace trellion
