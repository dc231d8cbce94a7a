#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/search/cancel.h"
#include "engine/search/frontier.h"
#include "engine/search/reach.h"
#include "engine/search/search_space.h"
#include "engine/search/targets.h"

namespace trellion::engine {

struct SearchLimits {
  /// The most impedance that the best path to a target may have.
  double cutoff = kUnreachable;
  /// How many targets to find, best first.
  std::size_t target_count = std::numeric_limits<std::size_t>::max();
  /// Impedance that is spent before setting out. It counts for the cutoffs, but is not in the totals.
  double spent = 0;
};

/// The best way between an origin and one of its targets.
struct Trip {
  std::size_t target = 0;
  double weight = 0;  ///< What it was chosen by, with the target's surcharge.
  Totals totals;
  Path path;  ///< In the order of travel; empty unless paths were asked for.
};

enum class Paths { Omit, Trace };

/// The exact search that all solvers share (Dijkstra's). It keeps its memory from run to run, and a run costs only as
/// much as it explores. Each thread needs its own. A run throws `Cancelled` when told to.
///
/// A *state* holds all about a path that bears on how it may go on. Mostly that is the junction it has reached. Where a
/// ban on U-turns can matter it is the last arc, and part-way through a turn it is the state of the `TurnMatcher`.
class Search {
 public:
  explicit Search(const SearchSpace& space, CancelCheck cancelled = {});

  const SearchSpace& Space() const { return space_; }

  /// The trips to the targets within the limits, by rising weight.
  std::vector<Trip> FindTrips(const Location& origin, const Targets& targets, const SearchLimits& limits = {},
                              Paths paths = Paths::Omit);

  /// All streets within `cutoff` of the origin, without overlaps, ordered by edge.
  std::vector<ReachedStretch> FindReach(const Location& origin, double cutoff);

 private:
  using State = std::uint32_t;
  static constexpr State kOrigin = std::numeric_limits<State>::max();
  /// Marks an item of the frontier as a target.
  static constexpr std::uint32_t kTargetFlag = 3U << 30;

  struct Label {
    double weight = kUnreachable;
    State parent = kOrigin;
    Arc arc{};
  };
  struct TargetLabel {
    double weight = kUnreachable;
    double impedance = 0;
    State parent = kOrigin;
    std::optional<Stretch> last;
    bool settled = false;
  };

  void Run(const Location& origin, const Targets& targets, const SearchLimits& limits);
  void Reset(const Location& origin, const Targets& targets);
  void LeaveOrigin();
  void Expand(State state);
  void Improve(State state, const Label& label);
  void OfferTargets(State state, JunctionId junction);
  void Offer(std::uint32_t target, State parent, const std::optional<Stretch>& last, double weight);
  void Enqueue(std::uint32_t item, double weight, double impedance);

  std::vector<Stretch> Departures() const;
  TurnMatcher::State TurnState(State state) const { return state < first_plain_ ? state : TurnMatcher::kIdle; }
  State StateAfter(TurnMatcher::State turn, Link link) const;
  double WeightOnto(State state, Arc arc) const;
  Stretch LastStretch(State state) const;

  double AmountOnto(std::size_t cost, State parent, const Stretch& stretch) const;
  double ImpedanceAfter(State parent, const std::optional<Stretch>& last, double weight) const;
  Totals TotalsAfter(State parent, const std::optional<Stretch>& last);
  std::size_t AddUp(State state);
  Path PathTo(const TargetLabel& label) const;
  void AddReach(State parent, double weight, const Stretch& stretch, std::vector<ReachedStretch>& reach);
  void CutAtCutoff(std::vector<ReachedStretch>& reach, std::size_t first) const;

  const SearchSpace& space_;
  const Graph& graph_;
  const CostModel& model_;
  const CancelCheck cancelled_;
  const bool biased_;
  const State first_plain_;  ///< The states below it are those of the turn matcher.

  Location origin_;
  const Targets* targets_ = nullptr;
  bool by_arc_ = false;
  double cutoff_ = 0;
  /// The largest weight of anything within the cutoff. Past it, nothing within the cutoff is left to settle.
  double horizon_ = 0;
  /// Where weights differ from impedances, a place within the cutoff by one path may be reached best by another that
  /// is beyond it. So the horizon also takes in the far end of each arc that leaves what is within the cutoff, and
  /// every path that might be preferred to one of those arcs is settled.
  bool settles_rivals_ = false;

  Frontier frontier_;
  std::vector<Label> labels_;
  std::vector<double> impedances_;  ///< By state; kept only when they differ from the weights.
  std::vector<State> labelled_;
  std::vector<TargetLabel> target_labels_;
  std::vector<std::uint32_t> offered_;
  std::vector<std::uint32_t> found_;

  /// Totals are added up on demand and remembered, as the paths of one run share their beginnings.
  std::vector<double> sums_;
  std::vector<std::uint32_t> sum_rows_;  ///< By state; row 0 is the origin's, and stands for "not yet".

  std::vector<double> breaks_;  ///< Room for those of one stretch at a time.
};

}  // namespace trellion::engine
