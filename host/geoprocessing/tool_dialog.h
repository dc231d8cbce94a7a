#pragma once

#include <map>

#include "host/api/gp_function.h"

namespace trellion {

/// The texts that the user gave, by the position of their parameter.
using GivenTexts = std::map<std::size_t, String>;

/// Fills in a tool's parameters as a person would in its dialog, so that the tool's defaults follow from the given
/// values and never replace them. `findings` receives the last validation's messages, and what there is to say about
/// the given values; the result is that validation's.
HRESULT FillInParameters(IGPFunction2& tool, const GivenTexts& texts, IGPEnvironmentManager& environment,
                         GPParameters& parameters, IGPMessages& findings);

}  // namespace trellion
