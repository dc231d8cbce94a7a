#pragma once

#include <span>
#include <stdexcept>
#include <vector>

#include "host/api/shape.h"

// Operations that give valid polygons. Any thread may call them. They throw `GeometryError`.
namespace trellion {

/// The text is UTF-8.
class GeometryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The area that closed rings bound, each with the area on its left. Rings may touch, and cross a little.
Shape PolygonFromRings(const std::vector<std::vector<Coordinate>>& rings);

/// The area that any of some valid polygons covers.
Shape UnionOf(std::span<const Shape> polygons);

bool IsValidPolygon(const Shape& polygon);

}  // namespace trellion
