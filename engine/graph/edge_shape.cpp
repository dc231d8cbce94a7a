/*
 * Measures edges on the ground and cuts out the part between two fractions of their length.
 * AppendCut does the cutting for both PointOnEdge and AppendEdgeShape, always in the digitized
 * direction; the latter then turns the part round if needed and drops repeated vertices. All
 * lengths come from GroundDistance, so fractions mean the same in measuring and in cutting.
 */
#include "engine/graph/edge_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trellion::engine {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double kMetresPerDegree = 6'371'008.8 * kRadiansPerDegree;

/// Adds the part of an edge from `low` to `high`, in the digitized direction, to `part`: two vertices or more.
void AppendCut(const Graph& graph, EdgeId edge, double low, double high, std::vector<Vertex>& part) {
  // Needs `low <= high`. `start` and `end` are the lengths along the edge at the two ends of the
  // current segment.
  const std::span<const Point> points = graph.Vertices(edge);
  const std::span<const double> heights = graph.Heights(edge);
  const auto vertex = [&](std::size_t i) { return Vertex{points[i], heights.empty() ? 0 : heights[i]}; };
  const double length = EdgeLength(graph, edge);

  const std::size_t first = part.size();
  double start = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double end = start + GroundDistance(graph, points[i - 1], points[i]);
    const bool last = i + 1 == points.size();
    // On segments of 10 and 20, a fraction of 0.5 lies at 15, which is (15 - 10) / 20 = 0.25 of
    // the way along the second. A segment without length uses the fraction itself, which avoids
    // dividing by zero.
    const auto at = [&](double fraction) {
      if (fraction >= 1) return vertex(i);
      const double share = end > start ? (fraction * length - start) / (end - start) : fraction;
      return Between(vertex(i - 1), vertex(i), std::clamp(share, 0.0, 1.0));
    };
    if (part.size() == first && (last || low * length <= end)) part.push_back(at(low));
    // A `high` of 1 waits for the last segment, so that rounding or a final segment without length
    // cannot end the part before the last vertex.
    if (last || (high < 1 && high * length <= end)) {
      part.push_back(at(high));
      break;
    }
    if (part.size() > first) part.push_back(vertex(i));
    start = end;
  }
}

std::vector<Vertex> Cut(const Graph& graph, EdgeId edge, double low, double high) {
  std::vector<Vertex> part;
  AppendCut(graph, edge, low, high, part);
  return part;
}

}  // namespace

Vertex Between(const Vertex& from, const Vertex& to, double share) {
  return {{std::lerp(from.x, to.x, share), std::lerp(from.y, to.y, share)}, std::lerp(from.z, to.z, share)};
}

LocalPlane::LocalPlane(const Graph& graph, Point origin) : origin_(origin) {
  if (!graph.IsGeographic()) return;
  // Degrees of longitude shrink with the cosine of the latitude: at 60 degrees, one is half as
  // long as a degree of latitude.
  x_scale_ = kMetresPerDegree * std::abs(std::cos(origin.y * kRadiansPerDegree));
  y_scale_ = kMetresPerDegree;
}

double GroundDistance(const Graph& graph, Point from, Point to) {
  // Scaling at the middle latitude gives the same distance in both directions. The origin shares
  // its x with `from`, so the offset of `to` alone is the whole way east.
  const LocalPlane midway(graph, {from.x, (from.y + to.y) / 2});
  const double east = midway.Offset(to).x;
  const double north = midway.Offset(to).y - midway.Offset(from).y;
  return std::sqrt(east * east + north * north);
}

double EdgeLength(const Graph& graph, EdgeId edge) {
  const std::span<const Point> points = graph.Vertices(edge);
  double length = 0;
  for (std::size_t i = 1; i < points.size(); ++i) length += GroundDistance(graph, points[i - 1], points[i]);
  return length;
}

Vertex PointOnEdge(const Graph& graph, EdgeId edge, double fraction) {
  return Cut(graph, edge, fraction, fraction).back();
}

void AppendEdgeShape(const Graph& graph, EdgeId edge, double from, double to, std::vector<Vertex>& line) {
  // An index, unlike an iterator, stays valid when the line grows.
  const auto start = static_cast<std::ptrdiff_t>(line.size());
  AppendCut(graph, edge, std::min(from, to), std::max(from, to), line);
  if (from > to) std::reverse(line.begin() + start, line.end());
  // From the vertex before the part, if there is one, so that the part does not begin with it again.
  line.erase(std::unique(line.begin() + std::max<std::ptrdiff_t>(start - 1, 0), line.end()), line.end());
}

}  // namespace trellion::engine
