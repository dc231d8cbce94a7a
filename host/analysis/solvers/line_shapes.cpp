#include "host/analysis/solvers/line_shapes.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/graph/edge_shape.h"
#include "host/api/linear_units.h"

namespace trellion {
namespace {

/// Continues a line, leaving out a first vertex that it already ends with.
void Extend(std::vector<Coordinate>& line, std::span<const Coordinate> more) {
  const bool repeats = !line.empty() && !more.empty() && line.back() == more.front();
  line.insert(line.end(), more.begin() + (repeats ? 1 : 0), more.end());
}

/// Measures run evenly from `start` to `end`.
std::vector<Coordinate> StretchPoints(const engine::Graph& graph, const engine::Stretch& stretch, double start = 0,
                                      double end = 0) {
  std::vector<engine::Vertex> vertices;
  engine::AppendEdgeShape(graph, engine::EdgeOf(stretch.arc), stretch.from, stretch.to, vertices);
  std::vector<Coordinate> points;
  double length = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (i > 0) length += engine::GroundDistance(graph, vertices[i - 1], vertices[i]);
    points.push_back({vertices[i].x, vertices[i].y, vertices[i].z, length});
  }
  for (Coordinate& point : points) point.m = length > 0 ? std::lerp(start, end, point.m / length) : start;
  return points;
}

Shape MeasuredLine(const SolveNetwork& network, const engine::Path& path, double measure) {
  Shape line = LineShape({});
  for (const engine::PathStep& step : network.Model().Itemize(path)) {
    const double start = std::exchange(measure, measure + step.amounts.front());
    if (const auto* stretch = std::get_if<engine::Stretch>(&step.element))
      Extend(line.points, StretchPoints(network.Graph(), *stretch, start, measure));
  }
  return line;
}

Shape Finished(std::vector<Coordinate> points, const engine::Graph& graph) {
  if (points.size() == 1) points.push_back(points.front());
  return LineShape(std::move(points), graph.HasZ());
}

double DistanceToSegment(const Coordinate& point, const Coordinate& from, const Coordinate& to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double squared = dx * dx + dy * dy;
  const double share =
      squared > 0 ? std::clamp(((point.x - from.x) * dx + (point.y - from.y) * dy) / squared, 0.0, 1.0) : 0;
  return std::hypot(from.x + share * dx - point.x, from.y + share * dy - point.y);
}

/// The Douglas-Peucker method.
std::vector<Coordinate> Thinned(const std::vector<Coordinate>& points, double tolerance) {
  std::vector<Coordinate> kept{points.front()};
  std::vector<std::size_t> pending{points.size() - 1};
  for (std::size_t from = 0; !pending.empty();) {
    const std::size_t to = pending.back();
    std::size_t farthest = to;
    double most = tolerance;
    for (std::size_t i = from + 1; i < to; ++i) {
      const double distance = DistanceToSegment(points[i], points[from], points[to]);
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

}  // namespace

Shape StreetLine(const engine::Graph& graph, std::span<const engine::Stretch> stretches) {
  std::vector<Coordinate> points;
  for (const engine::Stretch& stretch : stretches) Extend(points, StretchPoints(graph, stretch));
  return Finished(std::move(points), graph);
}

void Simplify(const SolveNetwork& network, Shape& line) {
  const std::optional<Distance>& tolerance = network.Settings().simplification_tolerance;
  if (!tolerance || !(tolerance->value > 0) || line.points.size() < 3) return;
  const double meters = ConvertLength(tolerance->value, tolerance->units, LinearUnits::Meters);
  const ISpatialReference* reference = network.SpatialReference();
  line.points = Thinned(line.points, meters / (reference ? reference->MetersPerUnit() : 1));
}

Shape RouteLine(const SolveNetwork& network, const SolvedRoute& route, LineShapeCode code) {
  if (code == LineShapeCode::None) return {};
  const bool measured = code == LineShapeCode::AlongNetworkWithMeasures;

  // Legs are simplified one by one, so that the line still passes through every stop.
  std::vector<Coordinate> points;
  double measure = 0;
  for (const Visit& visit : route.visits) {
    Shape leg = code == LineShapeCode::Straight ? LineShape({visit.site.point})
                : measured                      ? MeasuredLine(network, visit.path, measure)
                                                : StreetLine(network.Graph(), visit.path);
    Simplify(network, leg);
    Extend(points, leg.points);
    measure = visit.cumulative.front();
  }
  if (points.empty()) points.push_back(route.visits.front().site.point);

  Shape line = Finished(std::move(points), network.Graph());
  line.has_m = measured;
  return line;
}

}  // namespace trellion
