#include "host/analysis/directions/maneuvers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <variant>

#include "engine/graph/edge_shape.h"

namespace trellion::directions {
namespace {

constexpr double kRoundaboutClass = 5;

// Changes of course, in degrees.
constexpr double kLeastBear = 20;
constexpr double kLeastTurn = 50;
constexpr double kLeastSharpTurn = 125;
/// Two ways on that are nearer each other than this make a fork.
constexpr double kWidestFork = 35;

/// A street's course is taken over this many meters from its junction, so that a kink at the corner does not mislead.
constexpr double kSightDistance = 15;

Maneuver ManeuverFor(double angle) {
  const bool right = angle > 0;
  if (std::abs(angle) < kLeastBear) return Maneuver::Straight;
  if (std::abs(angle) < kLeastTurn) return right ? Maneuver::BearRight : Maneuver::BearLeft;
  if (std::abs(angle) < kLeastSharpTurn) return right ? Maneuver::TurnRight : Maneuver::TurnLeft;
  return right ? Maneuver::SharpRight : Maneuver::SharpLeft;
}

/// The course on which a stretch sets out.
double StartingBearing(const SolveNetwork& network, const engine::Stretch& stretch) {
  const engine::Graph& graph = network.Graph();
  const engine::EdgeId edge = engine::EdgeOf(stretch.arc);
  const ISpatialReference* reference = network.SpatialReference();
  const double meters =
      engine::EdgeLength(graph, edge) * (reference && !graph.IsGeographic() ? reference->MetersPerUnit() : 1);
  const double sight = meters > kSightDistance ? kSightDistance / meters : 1;
  const double ahead = stretch.from + std::clamp(stretch.to - stretch.from, -sight, sight);
  const engine::LocalPlane plane(graph, engine::PointOnEdge(graph, edge, stretch.from));
  const engine::Point offset = plane.Offset(engine::PointOnEdge(graph, edge, ahead));
  return std::fmod(std::atan2(offset.x, offset.y) * 180 / std::numbers::pi + 360, 360);
}

}  // namespace

HRESULT ManeuverFinder::Prepare(const String& time_attribute) {
  const NetworkDefinition& definition = network_.Definition();
  const NetworkDirections& settings = *definition.directions;
  StringArray attributes{settings.length_attribute};
  if (!time_attribute.empty()) attributes.push_back(time_attribute);
  RETURN_IF_FAILED(network_.CostsOf(attributes, &costs_));

  meters_per_unit_ = ConvertUnits(1, definition.FindAttribute(attributes.front())->units, NetworkUnits::Meters);
  if (!time_attribute.empty())
    minutes_per_unit_ = ConvertUnits(1, definition.FindAttribute(time_attribute)->units, NetworkUnits::Minutes);
  if (settings.road_class_attribute.empty()) return S_OK;
  return network_.Built().Values(settings.road_class_attribute, {}, &road_classes_);
}

double ManeuverFinder::MinutesAt(const Site& site) const {
  return network_.Select(site.amounts, costs_.attributes).back() * minutes_per_unit_;
}

const Street& ManeuverFinder::StreetOf(engine::Arc arc) const {
  return streets_.at(network_.Graph().EdgeAt(engine::EdgeOf(arc)).feature);
}

bool ManeuverFinder::IsRoundabout(engine::Arc arc) const { return road_classes_.values.Of(arc) == kRoundaboutClass; }

/// Positive to the right.
double ManeuverFinder::TurnAngle(engine::Arc from, engine::Arc onto) const {
  const double back = StartingBearing(network_, engine::Stretch::Whole(engine::Reverse(from)));
  return std::remainder(StartingBearing(network_, engine::Stretch::Whole(onto)) - back - 180, 360);
}

/// The open arcs that a driver might take instead, short of turning round.
std::vector<engine::Arc> ManeuverFinder::OtherWays(engine::Arc from, engine::Arc onto) const {
  std::vector<engine::Arc> ways;
  for (const engine::Link link : network_.Graph().LinksFrom(network_.Graph().Head(from))) {
    const bool open = network_.Model().PlainWeight(link.arc) < engine::kUnreachable;
    if (open && link.arc != onto && link.arc != engine::Reverse(from)) ways.push_back(link.arc);
  }
  return ways;
}

/// `street` is the one that the driver was last told of, which a stretch without a name does not change.
std::optional<Maneuver> ManeuverFinder::ManeuverBetween(engine::Arc from, engine::Arc onto,
                                                        const String& street) const {
  if (onto == engine::Reverse(from)) return Maneuver::UTurn;
  if (IsRoundabout(onto)) return Maneuver::Roundabout;
  const bool renamed = street != StreetOf(onto).name;
  const std::vector<engine::Arc> others = OtherWays(from, onto);
  if (others.empty() && !renamed) return std::nullopt;

  const double angle = TurnAngle(from, onto);
  if (std::abs(angle) >= kLeastTurn) return ManeuverFor(angle);
  for (const engine::Arc other : others) {
    // The straighter branch of a fork needs no word as long as the street keeps a name.
    const double other_angle = TurnAngle(from, other);
    const bool obvious = !renamed && !StreetOf(onto).name.empty() && std::abs(angle) < std::abs(other_angle);
    if (!obvious && (std::abs(other_angle - angle) < kWidestFork || std::abs(other_angle) < std::abs(angle)))
      return angle > other_angle ? Maneuver::BearRight : Maneuver::BearLeft;
  }
  const bool has_news = renamed && !StreetOf(onto).name.empty();
  return has_news ? std::optional(ManeuverFor(angle)) : std::nullopt;
}

/// Goes on from the last stretch of the runs, starting a new run where one is called for.
void ManeuverFinder::Enter(engine::Arc arc, std::vector<Run>& runs) const {
  Run& run = runs.back();
  const engine::Arc from = run.path.back().arc;
  const Street& street = StreetOf(arc);
  if (run.maneuver == Maneuver::Roundabout && IsRoundabout(from)) {
    // Until the roundabout is left, `exit` counts the ones that have been passed.
    const auto leaves = [this](engine::Arc way) { return !IsRoundabout(way); };
    if (leaves(arc) || std::ranges::any_of(OtherWays(from, arc), leaves)) ++run.exit;
    if (leaves(arc)) run.street = street.name;
  } else if (const std::optional<Maneuver> maneuver = ManeuverBetween(from, arc, run.street)) {
    const bool same_street = street.name == run.street;
    runs.push_back({*maneuver, street.name, same_street});
  }
  if (!street.area.empty() && street.area != StreetOf(from).area)
    runs.back().borders.push_back({street.area, runs.back().minutes});
}

std::vector<Run> ManeuverFinder::Divide(const engine::Path& path) const {
  std::vector<Run> runs;
  Run passed;  // The junction and turns before a stretch, which count towards the run that it belongs to.
  for (const engine::PathStep& step : costs_.model->Itemize(path)) {
    passed.meters += step.amounts.front() * meters_per_unit_;
    passed.minutes += step.amounts.back() * minutes_per_unit_;
    const auto* stretch = std::get_if<engine::Stretch>(&step.element);
    if (!stretch || (stretch->from == stretch->to && runs.empty())) continue;

    if (runs.empty()) {
      runs.push_back({Maneuver::Head, StreetOf(stretch->arc).name, false, StartingBearing(network_, *stretch)});
    } else if (stretch->from != stretch->to) {
      Enter(stretch->arc, runs);
    }
    runs.back().path.push_back(*stretch);
    runs.back().meters += std::exchange(passed.meters, 0);
    runs.back().minutes += std::exchange(passed.minutes, 0);
  }
  if (!runs.empty() && IsRoundabout(runs.back().path.back().arc)) runs.back().exit = 0;
  return runs;
}

}  // namespace trellion::directions
