#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/api/shape.h"

namespace trellion {

/// Which well-known binary a shape is written as.
struct WkbLayout {
  /// Whether a line or polygon is written as a collection even when it has a single member.
  bool always_multi = false;
  bool has_z = false;
  bool has_m = false;
};

/// Appends the shape as little-endian ISO well-known binary. Rings that are not closed are closed.
void AppendWkb(const Shape& shape, WkbLayout layout, std::string& bytes);

/// With the shape's own dimensions, and as a collection only where needed.
std::string ToWkb(const Shape& shape);

/// Reads points, lines, polygons and collections of one of these. Nothing for anything else, or for damaged bytes.
std::optional<Shape> FromWkb(std::string_view bytes);

/// The number of points, paths or outer rings.
std::size_t MemberCount(const Shape& shape);

}  // namespace trellion
