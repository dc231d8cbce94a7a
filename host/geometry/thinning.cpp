/*
 * Drops the vertices of a line that lie close enough to the simpler line left without them.
 */
#include "host/geometry/thinning.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace trellion {
namespace {

// The share is clamped to the segment's ends. From (0, 0) to (10, 0), the point (13, 4) has a
// share of 1.3, becomes 1, and lies 5 away. Where both ends coincide, as in a closed ring, the
// distance is to that point.
double DistanceToSegment(const Coordinate& point, const Coordinate& from, const Coordinate& to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double squared = dx * dx + dy * dy;
  const double share =
      squared > 0 ? std::clamp(((point.x - from.x) * dx + (point.y - from.y) * dy) / squared, 0.0, 1.0) : 0;
  return std::hypot(from.x + share * dx - point.x, from.y + share * dy - point.y);
}

}  // namespace

// The points must not be empty. The stack holds the ends still to be reached, nearest on top, so
// vertices are kept in order without recursion.
std::vector<Coordinate> Thinned(const std::vector<Coordinate>& points, double tolerance) {
  std::vector<Coordinate> kept{points.front()};
  std::vector<std::size_t> pending{points.size() - 1};
  for (std::size_t from = 0; !pending.empty();) {
    const std::size_t to = pending.back();
    std::size_t farthest = to;
    double most = tolerance;
    for (std::size_t i = from + 1; i < to; ++i) {
      const double distance = DistanceToSegment(points[i], points[from], points[to]);
      // A vertex exactly at the tolerance is dropped, as the comparison is strict.
      if (distance > most) std::tie(farthest, most) = std::pair(i, distance);
    }
    if (farthest != to) {
      pending.push_back(farthest);
    } else {
      kept.push_back(points[from = to]);
      pending.pop_back();
    }
  }
  return kept;
}

}  // namespace trellion
