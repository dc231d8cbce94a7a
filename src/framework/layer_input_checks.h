#pragma once

#include <cstdint>
#include <vector>

#include "host/api/gp_utilities.h"
#include "host/api/network_definition.h"

namespace trellion {

/// An empty message when no layer has the name; otherwise an error, or a warning when outputs may be overwritten.
GPMessage CheckOutputLayerName(StringView name, IGPEnvironmentManager& environment, IGPUtilities& utilities);

// Both mark the network's parameter when they answer false. `network` may be null.
bool CheckNetworkAttributesForTool(const IDENetworkDataset* network, std::int32_t index, IGPMessages& messages);
bool CheckNetworkListNotEmpty(const IDENetworkDataset* network, std::int32_t index, IGPMessages& messages);

/// A cost attribute that fields cannot be named after, and the characters of its name that fields cannot hold.
struct RefusedName {
  String name;
  String characters;
};
std::vector<RefusedName> RefusedAttributeNames(const NetworkDefinition& network);

/// Adds an error for each cost attribute that fields cannot be named after, and tells whether there was any.
bool CheckAttributeNameCharacters(const NetworkDefinition& network, IGPMessages& messages);

}  // namespace trellion
