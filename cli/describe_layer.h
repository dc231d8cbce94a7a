#pragma once

#include <nlohmann/json_fwd.hpp>

#include "host/api/gp_layers.h"

namespace trellion::cli {

/// An analysis layer with its settings and sub-layers, or any other layer with the dataset that it shows.
HRESULT DescribeLayer(IMapLayer& layer, nlohmann::ordered_json* description);

}  // namespace trellion::cli
