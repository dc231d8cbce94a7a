#pragma once

#include <map>
#include <span>

#include "engine/graph/elements.h"
#include "host/analysis/solvers/solved_route.h"

namespace trellion::directions {

/// What directions say about the feature that an edge was made from. Either may be empty.
struct Street {
  String name;
  String area;
};

using Streets = std::map<engine::FeatureRef, Street>;

/// Reads the features that the routes run along, and no others. One that has since been deleted has no name.
HRESULT ReadStreets(const SolveNetwork& network, std::span<const SolvedRoute* const> routes, Streets* streets);

}  // namespace trellion::directions
