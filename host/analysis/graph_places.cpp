/*
 * Translates between rows and network locations, which name a source feature and a position along
 * it, and engine locations, which name an edge and a fraction or a junction. Read takes a location
 * from a row, ToGraphLocation finds it in the graph with the heading from HeadingFor, and
 * LocationOn goes back. CourseAt measures the bearing of an edge at a place on it.
 */
#include "host/analysis/graph_places.h"

#include <algorithm>
#include <cmath>

#include "engine/graph/edge_shape.h"

namespace trellion {

LocationColumns LocationColumns::In(const FieldDefs& fields) {
  return {fields.Find(location_field::kSourceId), fields.Find(location_field::kSourceOid),
          fields.Find(location_field::kPosition), fields.Find(location_field::kSide)};
}

std::optional<NetworkLocation> LocationColumns::Read(const IRowBuffer& row) const {
  const std::optional<std::int32_t> source = row.Integer(source_id);
  if (!source) return std::nullopt;
  // A side that is null or anything but left counts as right.
  const bool on_left = row.Integer(side) == static_cast<std::int32_t>(SideOfEdge::Left);
  // A missing object id or position becomes -1; ToGraphLocation then refuses that position as
  // outside 0 to 1.
  return NetworkLocation{*source, row.Integer(source_oid).value_or(-1), row.Number(position).value_or(-1),
                         on_left ? SideOfEdge::Left : SideOfEdge::Right};
}

engine::Heading HeadingFor(SideOfEdge side, CurbApproach approach) {
  if (approach != CurbApproach::OnTheRight && approach != CurbApproach::OnTheLeft) return engine::Heading::Either;
  // A left side with the curb on the left gives false == false, so the vehicle goes along the
  // edge; with the curb on the right it goes against it.
  const bool along = (side == SideOfEdge::Right) == (approach == CurbApproach::OnTheRight);
  return along ? engine::Heading::Along : engine::Heading::Against;
}

std::optional<engine::Location> ToGraphLocation(const engine::Graph& graph, const NetworkLocation& location,
                                                CurbApproach approach) {
  // The range test is negated as a whole so that a position that is not a number fails too.
  if (!location.IsLocated() || !(0 <= location.position && location.position <= 1)) return std::nullopt;
  const engine::FeatureRef feature{location.source_id, location.source_oid};
  const std::optional<engine::EdgeId> id = graph.FindEdge(feature, location.position);
  // A feature that is no edge at this position may still be a junction, where position and side
  // mean nothing.
  if (!id) {
    const std::optional<engine::JunctionId> junction = graph.FindJunction(feature);
    return junction ? std::optional(engine::Location::At(*junction)) : std::nullopt;
  }

  const engine::Edge edge = graph.EdgeAt(*id);
  // The position counts along the source feature, the fraction along this one edge.
  const double fraction = edge.FractionAt(location.position);
  if (approach == CurbApproach::Either && (fraction == 0 || fraction == 1))
    return engine::Location::At(fraction == 0 ? edge.from : edge.to);
  return engine::Location::On(*id, fraction, HeadingFor(location.side, approach));
}

NetworkLocation LocationOn(const engine::Graph& graph, engine::EdgeId edge, double fraction, SideOfEdge side) {
  const engine::Edge found = graph.EdgeAt(edge);
  const auto [source_id, source_oid] = found.feature;
  return {source_id, source_oid, found.PositionAt(fraction), side};
}

double CourseAt(const engine::Graph& graph, engine::EdgeId edge, double fraction) {
  constexpr double kStep = 1e-4;
  // At either end one of the two points is clamped to the edge, so the course is then taken from
  // one side only.
  const engine::Vertex behind = engine::PointOnEdge(graph, edge, std::max(fraction - kStep, 0.0));
  const engine::Vertex ahead = engine::PointOnEdge(graph, edge, std::min(fraction + kStep, 1.0));
  const engine::Point offset = engine::LocalPlane(graph, behind).Offset(ahead);
  // With x before y the angle runs clockwise from north: an offset due east gives pi / 2.
  return std::atan2(offset.x, offset.y);
}

}  // namespace trellion
