#pragma once

#include <span>
#include <vector>

#include "host/analysis/solvers/route_result.h"
#include "host/api/directions.h"

namespace trellion::directions {

/// Fails with `kNoDirectionsSupport` unless the network says how directions are made.
HRESULT RequireDirections(const NetworkDefinition& network);

/// Directions for the routes of the context's latest result that `route_ids` lists; for all when it is empty.
HRESULT Narrate(INetworkContext& context, const DirectionsSettings& settings, std::span<const ObjectId> route_ids,
                ITrackCancel* cancel, std::vector<RouteDirections>* directions);

}  // namespace trellion::directions
