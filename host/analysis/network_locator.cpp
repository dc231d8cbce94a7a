/*
 * Finds the network location of a point, the ranges that a line or polygon covers, and the
 * coordinate of a known location. Bind must come first: it opens the built network and turns the
 * settings into snap targets, search radii and, if restricted roads are to be left out, a cost
 * model. Locate projects its point to the network's reference and searches through Find, while
 * LocateRanges and PointAt use the graph without targets or radii. Finding nothing is no failure;
 * Locate then returns S_OK with an empty location.
 */
#include "host/analysis/network_locator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/graph/edge_shape.h"
#include "host/analysis/graph_places.h"
#include "host/analysis/range_finder.h"
#include "host/api/linear_units.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// Lets a tolerance of zero find what a point lies on, rounding notwithstanding.
constexpr double kMillimeter = 0.001;

HRESULT NotBound() { return Failure(E_UNEXPECTED, u"The locator is not bound to a network."); }

/// The features that meet an agent's query and are of its subtype.
HRESULT SelectFeatures(IFeatureClass& features, const NetworkSource& source, const LocatorAgent& agent,
                       std::vector<ObjectId>* ids) {
  // The second selection is limited to the ids of the first, so a feature must pass both tests. A
  // blank query is passed on as it is.
  RETURN_IF_FAILED(features.Select({.where = agent.query}, ids));
  if (!agent.subtype) return S_OK;

  // The subtype field of the source takes precedence over that of the feature class.
  const String field = source.subtype_field.empty() ? features.GetSubtypes().field : source.subtype_field;
  const String where = Concat(QuoteFieldName(field), u" = ", ToString(*agent.subtype));
  return features.Select({.where = where, .object_ids = *ids}, ids);
}

}  // namespace

HRESULT NetworkLocator::Bind(INetworkDataset& network, const LocatorSettings& settings,
                             const SolverSettings* restrictions) {
  // The cost model is built from the graph and the rules, so it goes before either is replaced.
  costs_.reset();
  targets_.clear();
  RETURN_IF_FAILED(BuiltNetwork::Open(network, &network_));
  reference_ = network.SpatialReference();
  find_closest_ = settings.find_closest;
  for (const LocatorAgent& agent : settings.agents) RETURN_IF_FAILED(AddTarget(network, agent));

  const auto radius = [&](double tolerance) {
    const double meters = ConvertLength(tolerance, settings.tolerance_units, LinearUnits::Meters);
    return std::max(meters, kMillimeter) / MetersPerGraphUnit();
  };
  // With a tolerance of 50 and a maximum of 500, finding the closest searches once at 500;
  // otherwise 50 is tried first and 500 only if that finds nothing. A maximum below the tolerance
  // is raised to it.
  radii_ = {radius(std::max(settings.search_tolerance, settings.max_search_tolerance))};
  if (!find_closest_ && settings.search_tolerance > 0) radii_.insert(radii_.begin(), radius(settings.search_tolerance));

  // Without a cost model the search takes no account of restrictions.
  if (!restrictions || !settings.exclude_restricted) return S_OK;
  RETURN_IF_FAILED(MakeSolverRules(*network_, *restrictions, {restrictions->impedance}, &rules_));
  costs_.emplace(network_->Graph(), rules_.rules);
  return S_OK;
}

HRESULT NetworkLocator::Locate(const IGeometry& point, const LocateHints& hints, LocatedPoint* located) {
  if (!network_) return NotBound();
  const Shape& shape = point.Coordinates();
  *located = {};
  if (shape.IsEmpty()) return S_OK;
  if (shape.type != GeometryType::Point) return Failure(E_INVALIDARG, u"Only a point has a single network location.");

  // Projected in a copy, so the caller's geometry keeps its own coordinates.
  Coordinate place = shape.points.front();
  RETURN_IF_FAILED(ProjectPoints({&place, 1}, point.SpatialReference(), reference_.Get()));
  // A point that cannot be expressed in the network's reference counts as not located, so one bad
  // row does not stop a whole run.
  if (!std::isfinite(place.x) || !std::isfinite(place.y)) return S_OK;
  const engine::Probe probe{.point = {place.x, place.y}, .z = shape.has_z ? std::optional(place.z) : std::nullopt};
  *located = Find(probe, hints);
  // A bearing that fits no edge is given up rather than the point: the second search keeps only
  // the curb approach.
  if (!located->location.IsLocated() && hints.bearing) *located = Find(probe, {hints.curb_approach});
  located->distance_in_meters = DistanceInMeters(place, located->point, reference_.Get());
  return S_OK;
}

HRESULT NetworkLocator::LocateRanges(const IGeometry& shape, LocationRanges* ranges) {
  if (!network_) return NotBound();
  Shape projected = shape.Coordinates();
  ranges->clear();
  if (projected.IsEmpty()) return S_OK;
  if (projected.type != GeometryType::Polyline && projected.type != GeometryType::Polygon)
    return Failure(E_INVALIDARG, u"Only a line or a polygon covers ranges of a network.");

  RETURN_IF_FAILED(ProjectPoints(projected.points, shape.SpatialReference(), reference_.Get()));
  *ranges = FindRanges(*network_, projected, reference_ ? reference_->XYTolerance() : kMillimeter);
  return S_OK;
}

std::optional<Coordinate> NetworkLocator::PointAt(const NetworkLocation& location, double offset_in_meters) {
  if (!network_) return std::nullopt;
  const engine::Graph& graph = network_->Graph();
  // A fixed curb approach keeps a location at the very end of an edge on that edge; with Either it
  // would become a junction, which has no side to offset to.
  const std::optional<engine::Location> place = ToGraphLocation(graph, location, CurbApproach::OnTheRight);
  if (!place) return std::nullopt;
  const engine::Vertex point = place->junction ? graph.JunctionAt(*place->junction).point
                                               : engine::PointOnEdge(graph, place->edge, place->fraction);
  if (place->junction || offset_in_meters == 0) return Coordinate{point.x, point.y, point.z};

  // A quarter turn clockwise from the course points to the right of the edge as drawn. For an edge
  // going north the course is 0, so a positive offset moves the point east and a negative one, for
  // the left side, west.
  const double across = CourseAt(graph, place->edge, place->fraction) + std::numbers::pi / 2;
  const double offset = (location.side == SideOfEdge::Right ? 1 : -1) * offset_in_meters / MetersPerGraphUnit();
  // Farther than the network is wide lies no place of it. The offset is measured on the ground, as the extent is here.
  const engine::Point scale = engine::LocalPlane(graph, point).Offset({point.x + 1, point.y + 1});
  const engine::Box& extent = graph.Extent();
  const double width = std::max((extent.max_x - extent.min_x) * scale.x, (extent.max_y - extent.min_y) * scale.y);
  // Negated as a whole so that an offset that is not a number is refused too.
  if (!(std::abs(offset) <= width)) return std::nullopt;
  return Coordinate{point.x + offset * std::sin(across) / scale.x, point.y + offset * std::cos(across) / scale.y,
                    point.z};
}

HRESULT NetworkLocator::AddTarget(INetworkDataset& network, const LocatorAgent& agent) {
  if (agent.snap == SnapType::None) return S_OK;
  const NetworkSource* source = network.Definition().FindSource(agent.source);
  if (!source) return Failure(E_INVALIDARG, Concat(network.Name(), u" has no source \"", agent.source, u"\"."));

  SnapTarget& target =
      targets_.emplace_back(SnapTarget{source->id, source->Element() == ElementType::Junction, agent.snap});
  // With neither query nor subtype, `only` stays unset and the whole source qualifies. That
  // differs from a list that is set but empty, where nothing was selected.
  if (Trim(agent.query).empty() && !agent.subtype) return S_OK;
  ComPtr<IFeatureClass> features;
  RETURN_IF_FAILED(network.OpenSource(source->name, &features));
  const HRESULT selected = SelectFeatures(*features, *source, agent, &target.only.emplace());
  // Reported as a fault of the query only when there is one; a failure caused by the subtype alone
  // passes through unchanged.
  if (selected == E_INVALIDARG && !Trim(agent.query).empty()) {
    return Failure(kBadSearchQuery,
                   Format(u"The search query of \"%s\" cannot be used. %s", source->name, DescribeFailure(selected)));
  }
  RETURN_IF_FAILED(selected);
  std::ranges::sort(*target.only);
  return S_OK;
}

LocatedPoint NetworkLocator::Find(engine::Probe probe, const LocateHints& hints) const {
  // Either all targets compete in one search, or each is searched alone in the order of the
  // agents. With no targets the step is 0, but the inner loop is never entered.
  const std::size_t together = find_closest_ ? targets_.size() : 1;
  // The radius is the outer loop, so every target is tried at the small radius before any is tried
  // at the wide one. Three targets and two radii make at most six searches when the closest is not
  // asked for.
  for (const double radius : radii_) {
    probe.radius = radius;
    PointFinder finder(network_->Graph(), costs_ ? &*costs_ : nullptr, probe, hints);
    for (std::size_t first = 0; first < targets_.size(); first += together) {
      finder.Search(std::span(targets_).subspan(first, together));
      if (const LocatedPoint best = finder.Best(); best.location.IsLocated()) return best;
    }
  }
  return {};
}

double NetworkLocator::MetersPerGraphUnit() const {
  // The factor is 1 for geographic references, or where there is none, so distances there are
  // taken as meters already.
  return reference_ && !reference_->IsGeographic() ? reference_->MetersPerUnit() : 1;
}

}  // namespace trellion
