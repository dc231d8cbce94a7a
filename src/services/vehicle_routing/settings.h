#pragma once

#include "host/api/network_context.h"
#include "src/services/vehicle_routing/call.h"

namespace trellion::vehicle_routing {

/// Puts the parameters on the context's solver: the custom settings, and over them a travel mode when one is named.
HRESULT ApplySolverParameters(const Call& call, INetworkContext& context);

/// `Unknown` for any other text.
NetworkUnits DistanceUnitsFromKeyword(StringView keyword);

/// The solver's settings as a travel mode called "CUSTOM".
TravelMode CreateCustomTravelMode(const SolverSettings& settings);

}  // namespace trellion::vehicle_routing
