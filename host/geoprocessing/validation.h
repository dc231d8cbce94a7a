#pragma once

#include "host/api/gp_environment.h"
#include "host/api/gp_parameters.h"

namespace trellion {

/// Whether the user has yet to supply a value: a record set that holds only its fields counts as missing.
bool LacksValue(const GPParameter& parameter);

GPMessage CheckInput(const GPParameters& parameters, const GPParameter& input);

/// Marks each enabled parameter that fails its checks, and leaves the messages of the others alone.
void CheckParameters(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                     IGPMessages& messages);

}  // namespace trellion
