#pragma once

#include "host/api/network_context.h"
#include "src/services/vehicle_routing/call.h"

// Each fills one of the tool's outputs from the classes of the analysis.
namespace trellion::vehicle_routing {

/// The depots that have a status to report, and the orders that are not served: all of them when the solve failed.
HRESULT WriteUnassignedStops(INetworkContext& context, bool solved, ITable& output);

/// The orders that are served, the visits to depots, and the breaks.
HRESULT WriteStops(INetworkContext& context, ITable& output);

HRESULT WriteRoutes(INetworkContext& context, bool with_lines, ITable& output);

HRESULT WriteDirections(const Call& call, INetworkContext& context, ITable& output);

}  // namespace trellion::vehicle_routing
