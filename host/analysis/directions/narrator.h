#pragma once

#include <functional>
#include <span>
#include <vector>

#include "host/analysis/solvers/route_result.h"
#include "host/api/directions.h"

namespace trellion::directions {

/// Fails with `kNoDirectionsSupport` unless the network says how directions are made.
HRESULT RequireDirections(const NetworkDefinition& network);

/// Takes the directions of one route, in the order of the routes, and may fail to stop the rest.
using DirectionsConsumer = std::function<HRESULT(RouteDirections directions)>;

/// Directions for the routes of the context's latest result that `route_ids` lists; for all when it is empty.
HRESULT Narrate(INetworkContext& context, const DirectionsSettings& settings, std::span<const ObjectId> route_ids,
                ITrackCancel* cancel, const DirectionsConsumer& take);
HRESULT Narrate(INetworkContext& context, const DirectionsSettings& settings, std::span<const ObjectId> route_ids,
                ITrackCancel* cancel, std::vector<RouteDirections>* directions);

}  // namespace trellion::directions
