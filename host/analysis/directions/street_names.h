#pragma once

#include <map>
#include <span>

#include "engine/graph/elements.h"
#include "host/analysis/solvers/route_result.h"

namespace trellion::directions {

/// What directions say about the feature that an edge was made from. Either may be empty.
struct Street {
  String name;
  String area;
};

using Streets = std::map<engine::FeatureRef, Street>;

/// Reads the features that the routes run along, and no others. One that has since been deleted has no name.
HRESULT ReadStreets(const SolveNetwork& network, const PackedRoutes& routes, std::span<const std::size_t> chosen,
                    Streets* streets);

}  // namespace trellion::directions
