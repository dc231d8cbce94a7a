#pragma once

#include "host/api/locator.h"
#include "src/framework/tool_base.h"

namespace trellion {

/// Locates every feature and stores the answers in the fields that `parameters` name: for all features, or after a
/// failure or a cancel for none. Reports its own failures. A feature that the locator cannot take is left as it is.
HRESULT CalculateAndWriteLocations(GPTQFunctionBase& tool, IFeatureClass& features, const String& name,
                                   INetworkLocator& locator, ISpatialReference* network_reference,
                                   const GPParameters& parameters, ITrackCancel* cancel, IGPMessages& messages);

}  // namespace trellion
