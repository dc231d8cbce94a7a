#pragma once

#include <optional>

#include "host/api/network_units.h"

// The user's settings for a dissolve. Each is read from the registry whenever it is asked for.
namespace trellion::dissolve {

double GetRatioMultiplier();

// How far a cost in those units may stray along a merged edge; nothing for units that the setting does not cover.
std::optional<double> GetTimeTolerance(NetworkUnits units);
std::optional<double> GetDistanceTolerance(NetworkUnits units);

/// Empty when no log is wanted.
String GetOverpassLogPath();

}  // namespace trellion::dissolve
