/*
 * Turns paths through the network into line shapes for trips, reached streets and whole routes.
 * Each stretch of street becomes points through StretchPoints, and Extend joins them without
 * doubling the vertex where two pieces meet. Measures are spread along a stretch by ground length,
 * between the values at its two ends. Thinning comes after a line or leg is joined, and leaves
 * lines of fewer than three points alone.
 */
#include "host/analysis/solvers/line_shapes.h"

#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "engine/graph/edge_shape.h"
#include "host/api/linear_units.h"
#include "host/geometry/thinning.h"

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
  thread_local std::vector<engine::Vertex> vertices;  // Kept, as there may be a million lines.
  vertices.clear();
  engine::AppendEdgeShape(graph, engine::EdgeOf(stretch.arc), stretch.from, stretch.to, vertices);
  std::vector<Coordinate> points;
  points.reserve(vertices.size());
  double length = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    if (i > 0) length += engine::GroundDistance(graph, vertices[i - 1], vertices[i]);
    points.push_back({vertices[i].x, vertices[i].y, vertices[i].z, length});
  }
  // Until here m holds the length so far. Points at 0, 20 and 50 with measures from 10 to 20 get
  // 10, 14 and 20. A stretch without length would divide by zero, so its points all take `start`.
  for (Coordinate& point : points) point.m = length > 0 ? std::lerp(start, end, point.m / length) : start;
  return points;
}

Shape MeasuredLine(const SolveNetwork& network, const engine::Path& path, double measure) {
  Shape line = LineShape({});
  for (const engine::PathStep& step : network.Model().Itemize(path)) {
    // Takes the old measure as the start and moves on by the step's impedance. This happens for
    // every step, so one that is not a stretch draws nothing but still counts.
    const double start = std::exchange(measure, measure + step.amounts.front());
    if (const auto* stretch = std::get_if<engine::Stretch>(&step.element))
      Extend(line.points, StretchPoints(network.Graph(), *stretch, start, measure));
  }
  return line;
}

Shape Finished(std::vector<Coordinate> points, const engine::Graph& graph) {
  // A lone point is doubled to make a line; no points at all stay an empty line.
  if (points.size() == 1) points.push_back(points.front());
  return LineShape(std::move(points), graph.HasZ());
}

}  // namespace

Shape StreetLine(const engine::Graph& graph, std::span<const engine::Stretch> stretches) {
  std::vector<Coordinate> points;
  for (const engine::Stretch& stretch : stretches) Extend(points, StretchPoints(graph, stretch));
  return Finished(std::move(points), graph);
}

double SimplificationTolerance(const SolveNetwork& network) {
  const std::optional<Distance>& tolerance = network.Settings().simplification_tolerance;
  // Written as a negation so that NaN is turned away along with zero and negative values.
  if (!tolerance || !(tolerance->value > 0)) return 0;
  const double meters = ConvertLength(tolerance->value, tolerance->units, LinearUnits::Meters);
  const ISpatialReference* reference = network.SpatialReference();
  // From meters to coordinate units: 3.048 meters at 0.3048 meters per unit is 10. Without a
  // spatial reference, a unit counts as a meter.
  return meters / (reference ? reference->MetersPerUnit() : 1);
}

void Simplify(Shape& line, double tolerance) {
  if (tolerance > 0 && line.points.size() >= 3) line.points = Thinned(line.points, tolerance);
}

void Simplify(const SolveNetwork& network, Shape& line) {
  // The size is tested here too, to spare short lines the working out of the tolerance.
  if (line.points.size() >= 3) Simplify(line, SimplificationTolerance(network));
}

Shape TripLine(const engine::Graph& graph, const Coordinate& from, const Coordinate& to,
               std::span<const engine::Stretch> path, double tolerance) {
  Shape line = path.empty() ? LineShape({from, to}) : StreetLine(graph, path);
  Simplify(line, tolerance);
  return line;
}

Shape ReachLine(const engine::Graph& graph, const engine::ReachedStretch& reached, LineShapeCode code,
                double tolerance) {
  Shape line = Finished(StretchPoints(graph, reached.stretch, reached.at_start.front(), reached.at_end.front()), graph);
  // The two ends keep the measures they had along the street.
  if (code == LineShapeCode::Straight) line.points = {line.points.front(), line.points.back()};
  // The points carry measures whatever the code; this flag says whether the shape has them.
  line.has_m = code == LineShapeCode::AlongNetworkWithMeasures;
  Simplify(line, tolerance);
  return line;
}

Shape RouteLine(const SolveNetwork& network, const SolvedRoute& route, LineShapeCode code) {
  if (code == LineShapeCode::None) return {};
  const bool measured = code == LineShapeCode::AlongNetworkWithMeasures;

  // Legs are simplified one by one, so that the line still passes through every stop.
  std::vector<Coordinate> points;
  double measure = 0;
  for (const Visit& visit : route.visits) {
    // A straight leg is just the stop's own point, and joining the legs draws the lines between
    // stops.
    Shape leg = code == LineShapeCode::Straight ? LineShape({visit.site.point})
                : measured                      ? MeasuredLine(network, visit.path, measure)
                                                : StreetLine(network.Graph(), visit.path);
    Simplify(network, leg);
    Extend(points, leg.points);
    // The next leg starts from the visit's own running impedance, not from the sum that
    // MeasuredLine reached.
    measure = visit.cumulative.front();
  }
  // No leg gave a point, as when every path is empty, so the line stands at the first stop. The
  // route must have at least one visit.
  if (points.empty()) points.push_back(route.visits.front().site.point);

  Shape line = Finished(std::move(points), network.Graph());
  line.has_m = measured;
  return line;
}

}  // namespace trellion
