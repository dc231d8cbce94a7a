/*
 * Turns attribute values, restrictions and barriers into weights that compare paths and amounts
 * that are reported. A `Weight` takes the amount of cost 0, with barriers counted, and multiplies
 * it by the usage; whatever is prohibited or blocked becomes `kUnreachable`. `Itemize` uses
 * amounts alone, so avoidance does not show in its figures.
 */
#include "engine/search/cost_model.h"

#include <algorithm>
#include <array>
#include <utility>

namespace trellion::engine {

CostModel::CostModel(const Graph& graph, TravelRules rules)
    : graph_(graph),
      costs_(std::move(rules.costs)),
      restrictions_(std::move(rules.restrictions)),
      u_turns_(rules.u_turns),
      barriers_(std::move(rules.edge_barriers), std::move(rules.junction_barriers)) {}

bool CostModel::IsBiased() const {
  // A negative usage only closes elements and leaves the weights of the open ones as they are, so
  // it does not count here.
  return std::ranges::any_of(restrictions_, [](const Restriction& restriction) { return restriction.usage >= 0; });
}

bool CostModel::JunctionsMatter() const {
  return barriers_.AnyOnJunctions() || !costs_.front().junctions.empty() ||
         std::ranges::any_of(restrictions_, [](const Restriction& each) { return !each.applies.junctions.empty(); });
}

double CostModel::Weight(const Stretch& stretch) const {
  // The plain weight is tested first because a negative impedance closes the arc, and a barrier
  // that adds cost could otherwise lift it above zero.
  if (!(PlainWeight(stretch.arc) < kUnreachable) || barriers_.Block(stretch)) return kUnreachable;
  return Weigh(Amount(0, stretch), Usage(stretch.arc));
}

// Junctions and turns usually cost nothing, and scaling nothing would avoid nothing. So avoiding one also weighs as
// much as avoiding the street that it leads onto.
double CostModel::AvoidancePenalty(double usage, Arc onto) const {
  const double impedance = costs_.front().Of(onto);
  // With a usage of 3 and an impedance of 10 this gives 20, just what the street itself would gain
  // if it were avoided.
  return usage > 1 && impedance > 0 ? (usage - 1) * impedance : 0;
}

double CostModel::Weight(JunctionId junction) const {
  if (barriers_.Block(junction)) return kUnreachable;
  const double usage = Usage(junction);
  double penalty = 0;
  if (usage > 1) {
    // The street taken next is not known here, so the dearest one that leaves the junction sets
    // the penalty.
    for (const Link link : graph_.LinksFrom(junction)) penalty = std::max(penalty, AvoidancePenalty(usage, link.arc));
  }
  return Weigh(Amount(0, junction), usage) + penalty;
}

double CostModel::Weight(TurnId turn) const {
  const double usage = Usage(turn);
  return Weigh(Amount(0, turn), usage) + AvoidancePenalty(usage, graph_.TurnArcs(turn).back());
}

bool CostModel::IsOpen(const Location& location) const {
  if (location.junction) return Weight(*location.junction) < kUnreachable;
  return std::ranges::any_of(std::array{Along(location.edge), Against(location.edge)}, [&](Arc arc) {
    // A stretch without length tests the spot itself: a barrier that reaches past it on both sides
    // closes it, one that merely ends there does not.
    return Admits(location.heading, arc) && Weight({arc, location.fraction, location.fraction}) < kUnreachable;
  });
}

std::vector<PathStep> CostModel::Itemize(const Path& path) const {
  std::vector<PathStep> steps;
  const auto add = [&](const auto& element) { steps.push_back({element, Amounts(element)}); };
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) add(graph_.Tail(path[i].arc));
    const std::span<const Stretch> so_far = std::span(path).first(i + 1);
    for (const TurnId turn : graph_.TurnsUsing(EdgeOf(path[i].arc))) {
      const std::span<const Arc> arcs = graph_.TurnArcs(turn);
      // A turn counts only at the stretch that completes it, when its arcs are the latest ones
      // travelled. A turn over three arcs is thus listed just before the third.
      if (arcs.size() <= so_far.size() && std::ranges::equal(so_far.last(arcs.size()), arcs, {}, &Stretch::arc))
        add(turn);
    }
    add(path[i]);
  }
  return steps;
}

}  // namespace trellion::engine
