#pragma once

#include "host/api/network_definition.h"

namespace trellion {

inline constexpr StringView kDefaultTrimDistance = u"100 Meters";

/// Three breaks that suit the units of a cost attribute, with blanks between them. Empty when the network has no cost
/// attribute of that name.
StringView GetDefaultBreakValues(const NetworkDefinition& network, StringView impedance);

}  // namespace trellion
