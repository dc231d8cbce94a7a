#pragma once

#include "host/api/network_definition.h"

namespace trellion {

/// The cost of an element that cannot be travelled. Any negative cost means the same.
inline constexpr double kImpassable = -1;

/// The nearest value that the attribute's data type holds.
double InDataType(const NetworkAttribute& attribute, double value);

/// What stands for a null: NaN for a descriptor, `kImpassable` for the cost of an edge, which would otherwise draw
/// routes to it for being free, and 0 for the rest.
double ValueForNull(const NetworkAttribute& attribute, ElementType element);

}  // namespace trellion
