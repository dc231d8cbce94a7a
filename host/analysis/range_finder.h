#pragma once

#include "host/api/locator.h"
#include "host/network/built_network.h"

namespace trellion {

/// What a line or a polygon covers of the network, in whose coordinates it is given. Whatever comes within `tolerance`
/// of the shape touches it.
LocationRanges FindRanges(const BuiltNetwork& network, const Shape& shape, double tolerance);

}  // namespace trellion
