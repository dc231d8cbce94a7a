#pragma once

#include <cstddef>
#include <vector>

#include "engine/search/cancel.h"

namespace trellion::engine {

/// A light path from node 0 through all others to node `count` - 1, over a square table of finite weights.
/// Iterated local search: reversals and exchanges of segments, with small random exchanges to leave a local optimum.
std::vector<std::size_t> FindLightPath(std::size_t count, const std::vector<double>& weights,
                                       const CancelCheck& cancelled);

}  // namespace trellion::engine
