#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace trellion {

enum class GeometryType : std::int32_t { None = 0, Point = 1, Multipoint = 2, Polyline = 3, Polygon = 4 };

/// A vertex. `z` and `m` (the measure) count only in a shape that says it has them.
struct Coordinate {
  double x = 0;
  double y = 0;
  double z = 0;
  double m = 0;

  bool operator==(const Coordinate&) const = default;
};

/// An upright rectangle, empty until it includes a point.
struct Envelope {
  double x_min = std::numeric_limits<double>::infinity();
  double y_min = std::numeric_limits<double>::infinity();
  double x_max = -std::numeric_limits<double>::infinity();
  double y_max = -std::numeric_limits<double>::infinity();

  bool IsEmpty() const { return x_min > x_max; }
  double Width() const { return IsEmpty() ? 0 : x_max - x_min; }
  double Height() const { return IsEmpty() ? 0 : y_max - y_min; }

  void Include(double x, double y) { Include({x, y, x, y}); }
  void Include(const Envelope& other) {
    *this = {std::min(x_min, other.x_min), std::min(y_min, other.y_min), std::max(x_max, other.x_max),
             std::max(y_max, other.y_max)};
  }

  bool operator==(const Envelope&) const = default;
};

/// The coordinates of a point, a set of points, a line or an area, as a plain value.
///
/// The parts of a polyline are its paths. Those of a polygon are closed rings, each outer ring followed by its holes.
struct Shape {
  /// Where a part after the first begins in `points`.
  struct PartBreak {
    std::size_t start = 0;
    bool is_hole = false;

    bool operator==(const PartBreak&) const = default;
  };

  GeometryType type = GeometryType::None;
  std::vector<Coordinate> points = {};
  bool has_z = false;
  bool has_m = false;
  std::vector<PartBreak> breaks = {};

  bool IsEmpty() const { return points.empty(); }
  std::size_t PartCount() const { return points.empty() ? 0 : breaks.size() + 1; }
  bool IsHole(std::size_t part) const { return part > 0 && breaks[part - 1].is_hole; }
  std::span<const Coordinate> Part(std::size_t part) const;

  /// Makes the points added from now on a new part.
  void StartPart(bool is_hole = false);
  void AddPart(std::span<const Coordinate> part, bool is_hole = false);

  bool operator==(const Shape&) const = default;
};

Shape PointShape(Coordinate point, bool has_z = false);
Shape LineShape(std::vector<Coordinate> points, bool has_z = false);

Envelope EnvelopeOf(const Shape& shape);

/// Whether every coordinate that the shape has is a finite number: x and y, and z and m where it says it has them. A
/// measure that is not a number stands for none, and counts as finite.
bool HasFiniteCoordinates(const Shape& shape);

/// The planar length of a line, or of a polygon's rings, in the units of its coordinates.
double LengthOf(const Shape& shape);

/// The planar area inside a ring: positive when it runs anticlockwise.
double SignedArea(std::span<const Coordinate> ring);
/// The planar area of a polygon, less its holes.
double AreaOf(const Shape& polygon);

/// The line run from its other end.
Shape Reversed(Shape line);

/// The point at a ratio (0 to 1) of a line's planar length, with Z and M interpolated. The line must not be empty.
Coordinate PointAlong(const Shape& line, double ratio);

/// The stretch of a line between two ratios of its planar length; it runs backwards when `from` is the greater.
Shape SubCurve(const Shape& line, double from, double to);

/// Continues `line` with `more`: in the same part where the two meet, else in a new one.
void AppendLine(Shape& line, const Shape& more);

/// The place on a line that is nearest to some point.
struct NearestPlace {
  Coordinate point;
  double ratio = 0;  ///< Of the line's planar length.
  double distance = std::numeric_limits<double>::infinity();
  bool on_right = false;  ///< Whether the point lies to the right of the line, as it is drawn.
};

NearestPlace NearestOnLine(const Shape& line, const Coordinate& point);

/// Whether the point lies inside the polygon and outside its holes.
bool Contains(const Shape& polygon, const Coordinate& point);

}  // namespace trellion
