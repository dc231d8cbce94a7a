#pragma once

#include "host/api/web.h"
#include "src/solve/service/service_layer.h"

// A layer as the parameters of a "submitJob" request. Services may rely on the keys' order. Both functions give
// E_INVALIDARG for a cost matrix and for vehicle routing.
namespace trellion {

HRESULT AddJobSettingParameters(const ServiceLayer& layer, WebRequest& request);

/// A class without rows is left out. One that cannot be sent fails the whole, lest a route ignore its barriers.
HRESULT AddJobClassParameters(const ServiceLayer& layer, WebRequest& request);

}  // namespace trellion
