#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "engine/graph/graph.h"
#include "engine/search/barriers.h"
#include "engine/search/location.h"
#include "engine/search/travel_rules.h"

namespace trellion::engine {

/// One element of a path, with what it costs.
struct PathStep {
  std::variant<Stretch, JunctionId, TurnId> element;
  Totals amounts;
};

/// What travel costs on a graph under some rules. A *weight* is what paths are compared by: the impedance, scaled by
/// the usage of the restrictions, or `kUnreachable`. *Amounts* are what is reported, one for each cost attribute.
/// A junction is paid for when a path passes through it, not when it starts or ends there.
///
/// It is cheap to make, must not outlive the graph, and may be shared by threads.
class CostModel {
 public:
  /// `rules.costs` must hold at least the impedance.
  CostModel(const Graph& graph, TravelRules rules);

  const Graph& Network() const { return graph_; }
  const Barriers& AllBarriers() const { return barriers_; }
  UTurns UTurnRule() const { return u_turns_; }
  std::size_t CostCount() const { return costs_.size(); }
  /// Whether something is avoided or preferred, so that weights differ from impedances.
  bool IsBiased() const;
  bool JunctionsMatter() const;

  /// The weight of a whole arc, leaving barriers aside.
  double PlainWeight(Arc arc) const { return Weigh(costs_.front().Of(arc), Usage(arc)); }
  double Weight(const Stretch& stretch) const;
  double Weight(JunctionId junction) const;
  double Weight(TurnId turn) const;
  /// Whether the location lies clear of prohibitions and barriers, in some direction that it admits.
  bool IsOpen(const Location& location) const;

  double Amount(std::size_t cost, const Stretch& stretch) const {
    return barriers_.Amount(cost, stretch, costs_[cost].Of(stretch.arc));
  }
  double Amount(std::size_t cost, JunctionId junction) const {
    return barriers_.Amount(cost, junction, costs_[cost].Of(junction));
  }
  double Amount(std::size_t cost, TurnId turn) const { return costs_[cost].Of(turn); }

  template <typename Element>
  Totals Amounts(const Element& element) const {
    Totals amounts(CostCount());
    for (std::size_t cost = 0; cost < amounts.size(); ++cost) amounts[cost] = Amount(cost, element);
    return amounts;
  }

  /// The stretches of a path and, before each but the first, the junction passed and the turns completed there.
  std::vector<PathStep> Itemize(const Path& path) const;

 private:
  static double Weigh(double impedance, double usage) {
    return impedance >= 0 && usage >= 0 ? impedance * usage : kUnreachable;
  }

  /// The product of the usages of the restrictions that apply; negative when one prohibits.
  template <typename Element>
  double Usage(Element element) const {
    double usage = 1;
    for (const Restriction& restriction : restrictions_) {
      if (restriction.applies.Of(element) == 0) continue;
      if (restriction.usage < 0) return -1;
      usage *= restriction.usage;
    }
    return usage;
  }

  double AvoidancePenalty(double usage, Arc onto) const;

  const Graph& graph_;
  std::vector<AttributeValues> costs_;
  std::vector<Restriction> restrictions_;
  UTurns u_turns_;
  Barriers barriers_;
};

}  // namespace trellion::engine
