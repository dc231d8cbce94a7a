#pragma once

#include <vector>

#include "host/api/shape.h"

namespace trellion {

/// The ends of a line, and as few of its vertices as keep it within `tolerance` (the Douglas-Peucker method).
std::vector<Coordinate> Thinned(const std::vector<Coordinate>& points, double tolerance);

}  // namespace trellion
