#pragma once

#include <nlohmann/json_fwd.hpp>

#include "host/api/network_dataset.h"

namespace trellion {

/// Adds a network's state, its element counts and the main points of its definition to a dataset's description.
HRESULT DescribeNetwork(INetworkDataset& network, nlohmann::ordered_json& description);

}  // namespace trellion
