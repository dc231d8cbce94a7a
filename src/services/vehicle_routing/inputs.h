#pragma once

#include "host/api/network_context.h"
#include "src/services/vehicle_routing/call.h"
#include "src/services/vehicle_routing/service_capabilities.h"

namespace trellion::vehicle_routing {

/// Loads the tables that the parameters hold into the context's classes, matching fields by name, and locates their
/// rows. The solver must have its settings, which say what is restricted and which attributes barriers act on.
HRESULT LoadInputs(const Call& call, const ServiceLimits& limits, INetworkContext& context);

}  // namespace trellion::vehicle_routing
