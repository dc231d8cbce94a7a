/*
 * Answers which edge or junction lies nearest to a probe and which ones lie in a box. The box
 * trees propose candidates, and each is then measured on its real geometry, since a box tells only
 * roughly where its element is. Nearest searches narrow a limit as they find better hits and
 * settle ties by the lower id; box searches return sorted ids. Items of the edge tree are places,
 * translated through `edges_by_place`, while items of the junction tree are the junctions
 * themselves.
 */
#include "engine/graph/spatial_queries.h"

#include <algorithm>
#include <cmath>

#include "engine/graph/edge_shape.h"

namespace trellion::engine {
namespace {

/// A position relative to a probe.
struct Offset {
  double x, y, z;

  Offset operator-(const Offset& other) const { return {x - other.x, y - other.y, z - other.z}; }
  double Dot(const Offset& other) const { return x * other.x + y * other.y + z * other.z; }
  double Length() const { return std::sqrt(Dot(*this)); }
};

/// Measures from a probe.
class Gauge {
 public:
  // The height of the probe is dropped in a network without heights, and distances are then level.
  Gauge(const Graph& graph, const Probe& probe)
      : plane_(graph, probe.point), z_(graph.HasZ() ? probe.z : std::nullopt) {}

  Offset To(const Vertex& vertex) const {
    const Point level = plane_.Offset(vertex);
    return {level.x, level.y, z_ ? vertex.z - *z_ : 0};
  }

  /// No point of the box is nearer than this.
  double operator()(const CompactBox& box) const {
    // On each axis at most one of the two gaps is positive: a box from 3 to 7 gives 3, one from -7
    // to -3 also gives 3, and one around the probe gives 0. Height is left at 0, which can only
    // make the bound smaller, so no element is passed over for it.
    const Point low = plane_.Offset({box.min_x, box.min_y});
    const Point high = plane_.Offset({box.max_x, box.max_y});
    return Offset{std::max({low.x, -high.x, 0.0}), std::max({low.y, -high.y, 0.0}), 0}.Length();
  }

 private:
  LocalPlane plane_;
  std::optional<double> z_;
};

// Boxes that merely touch count as meeting.
template <typename AnyBox>
bool Meet(const Box& a, const AnyBox& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

/// The elements with a point list whose exact bounds meet the box.
template <typename Id, typename IdOf, typename PointsOf>
std::vector<Id> ElementsIn(const BoxTree& tree, const Box& box, const IdOf& id_of, const PointsOf& points_of) {
  std::vector<Id> found;
  // With a limit of 0, the measure works as a yes or no: 0 for a node that meets the box and 1 for
  // one that does not.
  tree.Visit([&box](const CompactBox& node) { return Meet(box, node) ? 0.0 : 1.0; }, 0.0,
             [&](std::size_t item) {
               Box bounds;
               for (const Point point : points_of(id_of(item))) bounds.Include(point);
               // The bounds are compared, not the line itself. An edge from (0, 0) to (10, 10) is
               // found by a small box around (9, 1).
               if (Meet(box, bounds)) found.push_back(id_of(item));
             });
  std::ranges::sort(found);
  return found;
}

}  // namespace

SpatialQueries::SpatialQueries(const Graph& graph)
    : graph_(graph),
      edges_(graph.arrays_.edge_boxes, graph.EdgeCount()),
      junctions_(graph.arrays_.junction_boxes, graph.JunctionCount()) {}

EdgeHit SpatialQueries::Project(const Probe& probe, EdgeId edge) const {
  const Gauge gauge(graph_, probe);
  const std::span<const Point> points = graph_.Vertices(edge);
  const std::span<const double> heights = graph_.Heights(edge);

  EdgeHit hit{edge, 0, {}, std::numeric_limits<double>::infinity(), Side::Right};
  double length = 0;
  double length_to_hit = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Vertex from{points[i - 1], heights.empty() ? 0 : heights[i - 1]};
    const Vertex to{points[i], heights.empty() ? 0 : heights[i]};
    const Offset start = gauge.To(from);
    const Offset step = gauge.To(to) - start;
    // The share of the segment at which the probe's foot falls, kept within its ends. With `start`
    // (-3, 4) and `step` (10, 0) it is 30 / 100 = 0.3, so the foot is at (0, 4) and the distance
    // is 4. A segment of no length uses its start, which avoids a division by zero.
    const double share = step.Dot(step) > 0 ? std::clamp(-start.Dot(step) / step.Dot(step), 0.0, 1.0) : 0.0;
    const Vertex foot = Between(from, to, share);
    const double distance = gauge.To(foot).Length();
    const double segment = GroundDistance(graph_, from, to);
    // Strictly nearer, so where two segments share the nearest vertex the earlier one decides the
    // side.
    if (distance < hit.distance) {
      hit.point = foot;
      hit.distance = distance;
      // The sign of the cross product. In the example above it is -3 * 0 - 4 * 10 = -40, so the
      // probe is on the right. A probe on the line itself counts as right too.
      hit.side = start.x * step.y - start.y * step.x > 0 ? Side::Left : Side::Right;
      length_to_hit = length + share * segment;
    }
    length += segment;
  }
  // For an edge of no length this is 0 / 0, a NaN, which fails the comparison below and becomes 0.
  const double fraction = length_to_hit / length;
  hit.fraction = fraction > 0 ? std::min(fraction, 1.0) : 0;
  return hit;
}

std::optional<EdgeHit> SpatialQueries::NearestEdge(const Probe& probe,
                                                   const std::function<bool(const EdgeHit&)>& accept) const {
  std::optional<EdgeHit> best;
  double limit = probe.radius;
  edges_.Visit(Gauge(graph_, probe), limit, [&](std::size_t item) {
    const EdgeHit hit = Project(probe, graph_.arrays_.edges_by_place[item]);
    // A hit at exactly the radius counts. Among equals the lower id wins, so the result does not
    // hang on the order of the visit.
    const bool better = hit.distance < limit || (hit.distance == limit && (!best || hit.edge < best->edge));
    // `accept` is asked only about hits that would win. While it refuses, the limit stays put, so
    // a callback that always returns false can collect the edges within the radius, as the line
    // matcher does.
    if (!better || (accept && !accept(hit))) return;
    best = hit;
    limit = hit.distance;
  });
  return best;
}

std::optional<JunctionHit> SpatialQueries::NearestJunction(const Probe& probe,
                                                           const std::function<bool(JunctionId)>& accept) const {
  const Gauge gauge(graph_, probe);
  std::optional<JunctionHit> best;
  double limit = probe.radius;
  // Follows the rules of `NearestEdge` for the radius, ties and `accept`.
  junctions_.Visit(gauge, limit, [&](std::size_t item) {
    const auto junction = static_cast<JunctionId>(item);
    const double distance = gauge.To(graph_.JunctionAt(junction).point).Length();
    const bool better = distance < limit || (distance == limit && (!best || junction < best->junction));
    if (!better || (accept && !accept(junction))) return;
    best = JunctionHit{junction, distance};
    limit = distance;
  });
  return best;
}

std::vector<EdgeId> SpatialQueries::EdgesIn(const Box& box) const {
  return ElementsIn<EdgeId>(
      edges_, box, [this](std::size_t item) { return graph_.arrays_.edges_by_place[item]; },
      [this](EdgeId edge) { return graph_.Vertices(edge); });
}

// A junction's bounds are its single point, so it is found when the point lies in the box or on
// its border.
std::vector<JunctionId> SpatialQueries::JunctionsIn(const Box& box) const {
  return ElementsIn<JunctionId>(
      junctions_, box, [](std::size_t item) { return static_cast<JunctionId>(item); },
      [this](JunctionId junction) { return std::array<Point, 1>{graph_.JunctionAt(junction).point}; });
}

}  // namespace trellion::engine
