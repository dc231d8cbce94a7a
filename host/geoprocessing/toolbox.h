#pragma once

#include <vector>

#include "host/api/gp_function.h"

namespace trellion {

/// A new object of each registered class that is a tool, in order of name.
std::vector<ComPtr<IGPFunction2>> CreateAllTools();

/// The name is compared without regard to case. E_INVALIDARG, with the nearest names, when there is no such tool.
HRESULT CreateTool(StringView name, ComPtr<IGPFunction2>* tool);

}  // namespace trellion
