#pragma once

#include "host/api/gp_utilities.h"

namespace trellion {

ComPtr<IGPUtilities> MakeGPUtilities();

}  // namespace trellion
