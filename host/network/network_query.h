#pragma once

#include <memory>

#include "host/api/network_dataset.h"
#include "host/network/built_network.h"

namespace trellion {

/// `network` is null for a network that was never built.
ComPtr<INetworkQuery> MakeNetworkQuery(std::shared_ptr<const BuiltNetwork> network);

}  // namespace trellion
