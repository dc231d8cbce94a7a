#pragma once

#include <vector>

#include "engine/search/travel_rules.h"
#include "host/analysis/solvers/placement.h"
#include "host/analysis/solvers/solve.h"

namespace trellion {

/// The rows of the three barrier classes, by element. The amounts of their effects are `AttributeAmounts`.
struct BarrierRows {
  std::vector<engine::EdgeBarrier> on_edges;
  std::vector<engine::JunctionBarrier> on_junctions;
};

/// A barrier that cannot be used is reported like any other invalid location. One that covers no street is sound.
HRESULT ReadBarriers(const SolveRequest& request, const BuiltNetwork& network, BarrierRows* barriers);

}  // namespace trellion
