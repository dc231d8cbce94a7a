#pragma once

#include <optional>

#include "host/api/network_definition.h"
#include "src/framework/tool_base.h"

// What both the validation and the run make sure of. Each marks the parameter that is at fault.
namespace trellion::vehicle_routing {

/// The mode that the parameter asks for, or nothing when it asks for the custom settings. E_FAIL for a mode that is
/// unknown, or whose impedance is not a time.
HRESULT ChooseTravelMode(const GPParameters& parameters, const NetworkDefinition& network, IGPMessages& messages,
                         std::optional<TravelMode>* mode);

/// E_FAIL unless each output has a name of its own, directly in the workspace, that is free or that of a table which
/// may be overwritten and is none of the inputs.
HRESULT CheckOutputNames(GPTQFunctionBase& tool, const GPParameters& parameters, bool overwrite, IGPMessages& messages);

}  // namespace trellion::vehicle_routing
