/*
 * Finds the place nearest to a point among several targets, in three passes: along edges, at their
 * middles and ends, and at junctions. The passes share `probe_`, whose radius drops to the
 * distance of each place that is kept, so a later pass can replace `best_` only with something
 * that is no farther away. Edge hits go through Suits, which also remembers the nearest one that
 * was closed, and Best compares that distance with the final radius.
 */
#include "host/analysis/point_finder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/graph/edge_shape.h"
#include "host/analysis/graph_places.h"

namespace trellion {
namespace {

SideOfEdge SideOf(const engine::EdgeHit& hit) {
  return hit.side == engine::Side::Left ? SideOfEdge::Left : SideOfEdge::Right;
}

}  // namespace

// Without `only`, every feature of the source is taken; with an empty list, none is. The binary
// search relies on the ascending order.
bool SnapTarget::Takes(engine::FeatureRef feature) const {
  return feature.source == source_id && (!only || std::ranges::binary_search(*only, feature.object_id));
}

PointFinder::PointFinder(const engine::Graph& graph, const engine::CostModel* costs, const engine::Probe& probe,
                         const LocateHints& hints)
    : graph_(graph), queries_(graph), costs_(costs), hints_(hints), probe_(probe) {}

void PointFinder::Search(std::span<const SnapTarget> targets) {
  SearchShapes(targets);
  for (const SnapTarget& target : targets) {
    if (!target.is_junction && !Includes(target.snap, SnapType::Shape)) SearchMiddlesAndEnds(target);
  }
  // Last, so that a junction wins over the edges that end at it.
  SearchJunctions(targets);
}

LocatedPoint PointFinder::Best() const {
  LocatedPoint best = best_;
  // After a find the radius is the distance of the best place. With an open place at 12 and a
  // closed one at 8, 8 < 12 sets the flag; a closed one at exactly 12 does not.
  best.nearest_is_closed = best.location.IsLocated() && nearest_closed_ < probe_.radius;
  return best;
}

void PointFinder::SearchShapes(std::span<const SnapTarget> targets) {
  const auto snaps_to_shape = [](const SnapTarget& target) {
    return !target.is_junction && Includes(target.snap, SnapType::Shape);
  };
  if (std::ranges::none_of(targets, snaps_to_shape)) return;

  // One query serves all the targets, so the nearest edge wins whichever target takes it. Suits
  // stands last in the condition because it records closed hits, and an edge that no target takes
  // must not count as one.
  const auto hit = queries_.NearestEdge(probe_, [&](const engine::EdgeHit& candidate) {
    const engine::FeatureRef feature = graph_.EdgeAt(candidate.edge).feature;
    const auto takes = [&](const SnapTarget& target) { return snaps_to_shape(target) && target.Takes(feature); };
    return std::ranges::any_of(targets, takes) && Suits(candidate);
  });
  if (hit) Keep(*hit);
}

void PointFinder::SearchMiddlesAndEnds(const SnapTarget& target) {
  std::vector<double> positions;
  if (Includes(target.snap, SnapType::Middle)) positions = {0.5};
  if (Includes(target.snap, SnapType::End)) positions.insert(positions.end(), {0.0, 1.0});

  // The nearest such place need not be on the nearest edge, so every edge in a growing circle is looked at.
  const auto look_at = [&](engine::EdgeHit hit) {
    // An edge may cover just a part of its feature. One that runs from 0.25 to 0.75 holds the
    // middle at 0.5 but neither end, so 0 and 1 are skipped for it.
    const engine::Edge edge = graph_.EdgeAt(hit.edge);
    for (const double position : positions) {
      if (position < edge.from_position || position > edge.to_position || !target.Takes(edge.feature)) continue;
      hit.fraction = edge.FractionAt(position);
      hit.point = engine::PointOnEdge(graph_, hit.edge, hit.fraction);
      hit.distance = engine::GroundDistance(graph_, probe_.point, hit.point);
      // Compared with the shrinking radius, not the circle's, so each place kept is at least as
      // near as the one before.
      if (hit.distance <= probe_.radius && Suits(hit)) Keep(hit);
    }
    // Refusing every edge keeps the query going through the whole circle; the results are gathered
    // by Keep instead.
    return false;
  };
  constexpr double kFirstShareOfRadius = 1.0 / 256;
  engine::Probe circle{probe_.point, probe_.radius * kFirstShareOfRadius};
  // From a radius of 256 the circles measure 1, 2, 4 and so on. If the first one meets an edge
  // whose middle is 3 away, the radius becomes 3 and the search ends with circle 4. That is
  // enough, because an edge with a nearer middle would itself reach into that circle.
  for (;; circle.radius *= 2) {
    queries_.NearestEdge(circle, look_at);
    if (circle.radius >= probe_.radius) return;
  }
}

void PointFinder::SearchJunctions(std::span<const SnapTarget> targets) {
  // A bearing rules junctions out, since it is matched against the course of an edge.
  if (hints_.bearing || std::ranges::none_of(targets, &SnapTarget::is_junction)) return;
  const auto hit = queries_.NearestJunction(probe_, [&](engine::JunctionId candidate) {
    const auto takes = [&](const SnapTarget& target) { return target.Takes(graph_.JunctionAt(candidate).feature); };
    return std::ranges::any_of(targets, takes) && IsOpen(engine::Location::At(candidate));
  });
  if (!hit) return;

  const auto& [feature, point] = graph_.JunctionAt(hit->junction);
  best_ = {{feature.source, feature.object_id}, {point.x, point.y, point.z}};
  probe_.radius = hit->distance;
}

// The bearing is tested first, so an edge that runs the wrong way is not remembered as closed.
bool PointFinder::Suits(const engine::EdgeHit& hit) {
  if (hints_.bearing && !MatchesBearing(hit)) return false;
  if (IsOpen(engine::Location::On(hit.edge, hit.fraction, HeadingFor(SideOf(hit), hints_.curb_approach)))) return true;
  nearest_closed_ = std::min(nearest_closed_, hit.distance);
  return false;
}

// Expects a bearing to be set, which Suits checks before the call.
bool PointFinder::MatchesBearing(const engine::EdgeHit& hit) const {
  const auto [degrees, tolerance] = *hints_.bearing;
  const double course = CourseAt(graph_, hit.edge, hit.fraction) * 180 / std::numbers::pi;
  // The remainder brings the difference into -180 to 180, so a course of 350 and a bearing of 10
  // are 20 apart, not 340. A deviation near 180 means travel against the edge, hence the second
  // test with its own heading.
  const double deviation = std::abs(std::remainder(course - degrees, 360.0));
  return (deviation <= tolerance && IsOpen(engine::Location::On(hit.edge, hit.fraction, engine::Heading::Along))) ||
         (180 - deviation <= tolerance &&
          IsOpen(engine::Location::On(hit.edge, hit.fraction, engine::Heading::Against)));
}

// Overwrites the best place without comparing; callers pass hits that lie within the current
// radius.
void PointFinder::Keep(const engine::EdgeHit& hit) {
  const engine::Edge edge = graph_.EdgeAt(hit.edge);
  best_ = {{edge.feature.source, edge.feature.object_id, edge.PositionAt(hit.fraction), SideOf(hit)},
           {hit.point.x, hit.point.y, hit.point.z}};
  probe_.radius = hit.distance;
}

}  // namespace trellion
