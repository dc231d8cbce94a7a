/*
 * Runs a best-first search by weight from one origin over numbered states, either to targets or
 * over the streets within a cutoff. Run clears what the last run left, sets out from the origin,
 * then pops the frontier by rising weight: a state is expanded into its links, while a target is
 * settled and perhaps found. The labels record parents, and once the run has ended, paths, totals
 * and reached stretches are worked out by following them back to the origin. Weight decides which
 * path is best and impedance decides what is within the cutoff; the two are tracked apart only
 * when the model is biased.
 */
#include "engine/search/search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace trellion::engine {
namespace {

constexpr std::size_t kStepsBetweenCancelChecks = 1 << 15;

/// A way onto an arc: from the state that weighs `weight` as it enters.
struct ArcEntry {
  Arc arc;
  // The number of a state, or kOrigin when the arc is entered from the origin itself. As kOrigin
  // is the largest number, it sorts last among equal weights.
  std::uint32_t parent;
  double weight;
};

/// Orders entries by arc, then weight, then parent. Arcs are sorted a byte at a time, which is much quicker than
/// comparing them, and only the few entries that share an arc are compared.
void SortByArc(std::vector<ArcEntry>& entries) {
  constexpr int kBits = 8;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  std::vector<ArcEntry> sorted(entries.size());
  // Starts with the lowest byte. Every pass keeps the order of the one before among equal bytes,
  // so after the fourth the entries stand by the whole 32-bit index.
  for (int shift = 0; shift < 32; shift += kBits) {
    const auto bucket = [shift](const ArcEntry& entry) { return (Index(entry.arc) >> shift) & (kBuckets - 1); };
    std::array<std::size_t, kBuckets + 1> starts{};
    // Counts go one place up, so that the running sum turns them into first positions. Three
    // entries in buckets 0, 2 and 2 give 0, 1, 0, 2, which sums to 0, 1, 1, 3: bucket 0 starts at
    // 0 and bucket 2 at 1.
    for (const ArcEntry& entry : entries) ++starts[bucket(entry) + 1];
    if (std::ranges::count(starts, entries.size()) == 1) continue;  // All in one bucket.
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    for (const ArcEntry& entry : entries) sorted[starts[bucket(entry)]++] = entry;
    entries.swap(sorted);
  }
  const auto by_weight = [](const ArcEntry& entry) { return std::pair(entry.weight, entry.parent); };
  for (auto first = entries.begin(); first != entries.end();) {
    const auto last = std::find_if(first, entries.end(), [&](const ArcEntry& entry) { return entry.arc != first->arc; });
    if (last - first > 1) std::ranges::sort(first, last, {}, by_weight);
    first = last;
  }
}

}  // namespace

// Keeps references to the space and to its network and model, so the space must outlive the
// search.
Search::Search(const SearchSpace& space, CancelCheck cancelled)
    : space_(space),
      graph_(space.Network()),
      model_(space.Model()),
      cancelled_(std::move(cancelled)),
      biased_(model_.IsBiased()),
      first_plain_(static_cast<State>(space.Turns().StateCount())) {}

std::vector<Trip> Search::FindTrips(const Location& origin, const Targets& targets, const SearchLimits& limits,
                                    Paths paths) {
  // The search can stop once all targets are found, or earlier once impedance exceeds what even
  // the most generous target allows.
  Run(origin, targets,
      {std::min(limits.cutoff, targets.LargestCutoff()), std::min(limits.target_count, targets.Count()), limits.spent});

  std::vector<Trip> trips;
  trips.reserve(found_.size());
  for (const std::uint32_t target : found_) {
    const TargetLabel& label = target_labels_[target];
    // The surcharge is left out of the label and was added only for the order in the frontier, so
    // it is added again here.
    trips.push_back({target, label.weight + targets[target].surcharge,
                     model_.CostCount() == 1 ? Totals{label.impedance} : TotalsAfter(label.parent, label.last),
                     paths == Paths::Trace ? PathTo(label) : Path{}});
  }
  return trips;
}

std::vector<ReachedStretch> Search::FindReach(const Location& origin, double cutoff) {
  const Targets none(space_, std::vector<Target>{});
  settles_rivals_ = biased_;
  Run(origin, none, {.cutoff = cutoff});
  settles_rivals_ = false;

  // Each arc is entered from the state that weighs least, and those through the origin from there too.
  std::vector<ArcEntry> entries;
  for (const Stretch& stretch : Departures()) entries.push_back({stretch.arc, kOrigin, 0});
  for (const State state : labelled_) {
    // A state beyond the horizon was labelled but not settled, so its weight may not be its least.
    if (labels_[state].weight > horizon_) continue;
    for (const Link link : graph_.LinksFrom(graph_.Head(labels_[state].arc)))
      if (const double weight = WeightOnto(state, link.arc); weight < kUnreachable)
        entries.push_back({link.arc, state, weight});
  }
  SortByArc(entries);

  // Overlaps are cut away edge by edge, while the stretches are still in the cache.
  std::vector<ReachedStretch> reach;
  reach.reserve(entries.size());
  std::vector<ReachedStretch> rivals;
  for (auto entry = entries.begin(); entry != entries.end(); rivals.clear()) {
    std::optional<Arc> previous;
    for (const EdgeId edge = EdgeOf(entry->arc); entry != entries.end() && EdgeOf(entry->arc) == edge; ++entry) {
      Stretch stretch = Stretch::Whole(entry->arc);
      // A departure from part-way covers only the edge ahead of the origin. It therefore does not
      // count as the arc's best entry, and a path that comes round to the arc's start can still
      // add the part behind.
      if (entry->parent == kOrigin) {
        // Entries of an arc come by rising weight, so after the first from a state the others are
        // heavier or equal all along it.
        if (!origin.junction) stretch.from = origin.fraction;
      } else if (std::exchange(previous, entry->arc) == entry->arc) {
        continue;
      }
      AddReach(entry->parent, entry->weight, stretch, rivals);
    }
    const std::size_t first_kept = reach.size();
    KeepCheapestOfEdge(rivals, reach);
    // Must follow the contest. Cutting first would hand a place to a heavier path within the
    // cutoff, although its best path lies beyond.
    if (biased_) CutAtCutoff(reach, first_kept);
  }
  return reach;
}

/// Keeps, of the stretches from `first`, what lies within the cutoff.
void Search::CutAtCutoff(std::vector<ReachedStretch>& reach, std::size_t first) const {
  // Closes the gaps in place: a piece yields at most one, so the write position cannot overtake
  // the read position. With a cutoff of 7, a piece that runs from impedance 4 to 10 keeps its
  // first half.
  auto kept = reach.begin() + static_cast<std::ptrdiff_t>(first);
  for (auto piece = kept; piece != reach.end(); ++piece) {
    if (piece->at_end.front() <= cutoff_) {
      if (kept != piece) *kept = std::move(*piece);
      ++kept;
    } else if (auto within = piece->Within(-kUnreachable, cutoff_)) {
      *kept++ = std::move(*within);
    }
  }
  reach.erase(kept, reach.end());
}

void Search::Run(const Location& origin, const Targets& targets, const SearchLimits& limits) {
  Reset(origin, targets);
  // Labels count from zero at the origin, so what is spent comes off the cutoff instead: 10 with 3
  // spent leaves 7.
  cutoff_ = limits.cutoff - limits.spent;
  LeaveOrigin();
  for (std::size_t steps = 0; !frontier_.IsEmpty() && found_.size() < limits.target_count; ++steps) {
    if (steps % kStepsBetweenCancelChecks == 0) ThrowIfCancelled(cancelled_);
    const auto [weight, item] = frontier_.Pop();
    // The frontier gives out the least weight first, so all that remains is beyond the horizon
    // too. The horizon may still have grown up to this point, as expanding states enqueues more.
    if (weight > horizon_) break;

    // An entry that has been bettered stays in the frontier, and is passed over here.
    if (item < kTargetFlag) {
      // A state is enqueued again only at a strictly lower weight, so just one of its entries
      // matches the label. State numbers must stay below kTargetFlag to be told from targets.
      if (weight == labels_[item].weight) Expand(item);
      continue;
    }
    const std::uint32_t target = item - kTargetFlag;
    TargetLabel& label = target_labels_[target];
    const double surcharge = targets[target].surcharge;
    // The first entry to come up is the target's best by weight. If that path is over the cutoff
    // the target is not found, even if a heavier path would have less impedance.
    if (std::exchange(label.settled, true)) continue;
    if (label.impedance + surcharge <= std::min(cutoff_, targets[target].cutoff - limits.spent))
      found_.push_back(target);
  }
}

void Search::Reset(const Location& origin, const Targets& targets) {
  // Only what the last run touched is undone, which keeps the cost of a run to what it explores.
  // This has to come before the lists are emptied and the target labels resized, as the numbers
  // belong to the old sizes.
  for (const State state : labelled_) labels_[state] = {};
  if (!sum_rows_.empty()) {
    for (const State state : labelled_) sum_rows_[state] = 0;
  }
  for (const std::uint32_t target : offered_) target_labels_[target] = {};
  labelled_.clear();
  offered_.clear();
  found_.clear();
  frontier_.Clear();
  // Row 0, the origin's totals, which are all zero.
  sums_.assign(model_.CostCount(), 0);
  horizon_ = 0;
  origin_ = origin;
  targets_ = &targets;

  // A best path turns round only to get past a turn or to meet a curb. Without those, a ban on U-turns bans nothing.
  const bool u_turns_may_pay = first_plain_ > 0 || origin.heading != Heading::Either || targets.AnyHasHeading();
  by_arc_ = u_turns_may_pay && model_.UTurnRule() != UTurns::Anywhere;

  // Grows but does not shrink, as the numbering changes between junctions and arcs from run to
  // run. Old impedances may stay, since they are read only for states labelled in this run, and
  // Improve writes them along with the label.
  labels_.resize(std::max(labels_.size(), first_plain_ + (by_arc_ ? graph_.ArcCount() : graph_.JunctionCount())));
  if (biased_) impedances_.resize(labels_.size());
  if (!sum_rows_.empty()) sum_rows_.resize(labels_.size());
  target_labels_.resize(targets.Count());
}

/// The stretches from the origin to the junctions next to it.
std::vector<Stretch> Search::Departures() const {
  std::vector<Stretch> stretches;
  if (!model_.IsOpen(origin_)) return stretches;
  if (origin_.junction) {
    for (const Link link : graph_.LinksFrom(*origin_.junction)) stretches.push_back(Stretch::Whole(link.arc));
  } else {
    for (const Arc arc : space_.ArcsThrough(origin_))
      stretches.push_back({arc, origin_.fraction, Stretch::Whole(arc).to});
  }
  return stretches;
}

void Search::LeaveOrigin() {
  if (origin_.junction) {
    for (const Targets::Approach& approach : targets_->From(*origin_.junction))
      if (!approach.stretch) Offer(approach.target, kOrigin, std::nullopt, 0);
  }
  for (const Stretch& stretch : Departures()) {
    const Arc arc = stretch.arc;
    const State state = StateAfter(space_.Turns().Next(TurnMatcher::kIdle, arc), {arc, graph_.Head(arc)});
    const double weight = model_.Weight(space_.Travelled(stretch));
    // The origin is at impedance 0, so its arcs leave what is within the cutoff unless more is
    // spent than the cutoff allows.
    if (settles_rivals_ && weight < kUnreachable && cutoff_ >= 0) horizon_ = std::max(horizon_, weight);
    if (weight < labels_[state].weight) Improve(state, {weight, kOrigin, arc});

    for (const Targets::Approach& approach : targets_->From(graph_.Tail(arc))) {
      if (!approach.stretch || approach.stretch->arc != arc) continue;
      const Stretch direct{arc, stretch.from, approach.stretch->to};
      // The target must lie ahead on this arc. From 0.3 to 0.7 works along the edge but not
      // against it, where only a way round through junctions can lead to it. Equal fractions make
      // a trip of no length.
      if (IsAlong(arc) ? direct.from <= direct.to : direct.from >= direct.to)
        Offer(approach.target, kOrigin, direct, 0);
    }
  }
}

// Part-way through a turn the matcher's own state is the number; otherwise the arc or junction is
// counted from first_plain_. If that is 5, junction 12 becomes state 17.
Search::State Search::StateAfter(TurnMatcher::State turn, Link link) const {
  if (turn != TurnMatcher::kIdle) return turn;
  return first_plain_ + static_cast<State>(by_arc_ ? Index(link.arc) : Index(link.head));
}

/// The weight of a state's path as it enters `arc`, with the junction and any turn paid for.
double Search::WeightOnto(State state, Arc arc) const {
  const Label& label = labels_[state];
  const JunctionId junction = graph_.Tail(arc);
  if (by_arc_ && arc == Reverse(label.arc) && !space_.AllowsUTurn(junction)) return kUnreachable;
  const TurnMatcher::State turn = space_.Turns().Next(TurnState(state), arc);
  return label.weight + space_.JunctionWeight(junction) +
         (turn == TurnMatcher::kIdle ? 0 : space_.Turns().PriceOf(turn).weight);
}

// Nearly all the time is spent here, so this is `WeightOnto` with what the links share taken out of the loop.
void Search::Expand(State state) {
  const Label label = labels_[state];
  // Only a plain state numbered by junction gives its junction directly. The others take it from
  // the end of their last arc.
  const JunctionId junction =
      by_arc_ || state < first_plain_ ? graph_.Head(label.arc) : JunctionId{state - first_plain_};
  if (targets_->AnyFrom(junction)) OfferTargets(state, junction);

  const TurnMatcher& turns = space_.Turns();
  const TurnMatcher::State turn_so_far = TurnState(state);
  const bool no_u_turn = by_arc_ && !space_.AllowsUTurn(junction);
  const double passed = label.weight + space_.JunctionWeight(junction);
  const double* link_weight = space_.LinkWeightsFrom(junction);
  const bool widens = settles_rivals_ && impedances_[state] <= cutoff_;
  for (const Link link : graph_.LinksFrom(junction)) {
    // The weights lie in the order of the links, so the pointer must move on even for a link that
    // is then skipped.
    double weight = passed + *link_weight++;
    if (no_u_turn && link.arc == Reverse(label.arc)) continue;
    const TurnMatcher::State turn = first_plain_ == 0 ? TurnMatcher::kIdle : turns.Next(turn_so_far, link.arc);
    if (turn != TurnMatcher::kIdle) weight += turns.PriceOf(turn).weight;
    // Comes before the comparison below, since the arc itself may hold reachable places even when
    // its far end is already reached at less weight.
    if (widens && weight < kUnreachable) horizon_ = std::max(horizon_, weight);
    const State next = StateAfter(turn, link);
    // Equal weights keep the earlier path. An unreachable weight fails here too, as it is not
    // below that of an empty label.
    if (!(weight < labels_[next].weight)) continue;
    // By the time the frontier comes round to it, the way on from there is in the cache.
    __builtin_prefetch(graph_.Links().data() + graph_.FirstLink(link.head));
    __builtin_prefetch(space_.LinkWeightsPlace(link.head));
    Improve(next, {weight, state, link.arc});
  }
}

void Search::Improve(State state, const Label& label) {
  // The weight is finite from here on, so a state enters the list once in a run.
  if (labels_[state].weight == kUnreachable) labelled_.push_back(state);
  labels_[state] = label;
  // LastStretch reads the label, so it must be stored first.
  if (biased_) impedances_[state] = ImpedanceAfter(label.parent, LastStretch(state), label.weight);
  Enqueue(state, label.weight, biased_ ? impedances_[state] : label.weight);
}

void Search::OfferTargets(State state, JunctionId junction) {
  for (const Targets::Approach& approach : targets_->From(junction)) {
    // A target on the junction itself has no last stretch, and pays neither for passing the
    // junction nor for a turn there.
    Offer(approach.target, state, approach.stretch,
          approach.stretch ? WeightOnto(state, approach.stretch->arc) : labels_[state].weight);
  }
}

/// `weight` is that of the path before its `last` stretch.
void Search::Offer(std::uint32_t target, State parent, const std::optional<Stretch>& last, double weight) {
  if (last) weight += model_.Weight(space_.Travelled(*last));
  TargetLabel& label = target_labels_[target];
  // A path no lighter than the present one is dropped, which covers unreachable ones, and a
  // settled target is left as found.
  if (!(weight < label.weight) || label.settled) return;
  if (label.weight == kUnreachable) offered_.push_back(target);
  label = {weight, ImpedanceAfter(parent, last, weight), parent, last};
  const double surcharge = (*targets_)[target].surcharge;
  Enqueue(kTargetFlag + target, weight + surcharge, label.impedance + surcharge);
}

void Search::Enqueue(std::uint32_t item, double weight, double impedance) {
  // Entries beyond the cutoff are pushed as well, but do not move the horizon. If one of weight 15
  // has impedance 9 and the cutoff is 10, the horizon becomes 15, and one of weight 12 and
  // impedance 12 is still expanded on the way there.
  if (impedance <= cutoff_) horizon_ = std::max(horizon_, weight);
  frontier_.Push({weight, item});
}

Stretch Search::LastStretch(State state) const {
  Stretch stretch = Stretch::Whole(labels_[state].arc);
  if (labels_[state].parent == kOrigin && !origin_.junction) stretch.from = origin_.fraction;
  return stretch;
}

/// What going on from `parent` along `stretch` adds to one total.
double Search::AmountOnto(std::size_t cost, State parent, const Stretch& stretch) const {
  double amount = model_.Amount(cost, space_.Travelled(stretch));
  // The first stretch of a path passes no junction and completes no turn, so it costs only its own
  // length of street.
  if (parent == kOrigin) return amount;
  amount += model_.Amount(cost, graph_.Tail(stretch.arc));
  const TurnMatcher::State turn = space_.Turns().Next(TurnState(parent), stretch.arc);
  if (turn == TurnMatcher::kIdle) return amount;
  const Totals& price = space_.Turns().PriceOf(turn).totals;
  return price.empty() ? amount : amount + price[cost];
}

// The impedance is cost 0. Without bias the weight is the same number, and nothing is kept by
// state.
double Search::ImpedanceAfter(State parent, const std::optional<Stretch>& last, double weight) const {
  if (!biased_) return weight;
  return (parent == kOrigin ? 0 : impedances_[parent]) + (last ? AmountOnto(0, parent, *last) : 0);
}

Totals Search::TotalsAfter(State parent, const std::optional<Stretch>& last) {
  const std::size_t first = AddUp(parent);
  Totals totals(model_.CostCount());
  for (std::size_t cost = 0; cost < totals.size(); ++cost)
    totals[cost] = sums_[first + cost] + (last ? AmountOnto(cost, parent, *last) : 0);
  return totals;
}

/// Where the totals of a state's path start in `sums_`.
std::size_t Search::AddUp(State state) {
  sum_rows_.resize(labels_.size());
  std::vector<State> pending;
  for (; state != kOrigin && sum_rows_[state] == 0; state = labels_[state].parent) pending.push_back(state);

  const std::size_t width = model_.CostCount();
  std::size_t first = state == kOrigin ? 0 : sum_rows_[state] * width;
  for (; !pending.empty(); pending.pop_back()) {
    const State next = pending.back();
    const std::size_t before = std::exchange(first, sums_.size());
    sum_rows_[next] = static_cast<std::uint32_t>(first / width);
    for (std::size_t cost = 0; cost < width; ++cost)
      sums_.push_back(sums_[before + cost] + AmountOnto(cost, labels_[next].parent, LastStretch(next)));
  }
  return first;
}

Path Search::PathTo(const TargetLabel& label) const {
  Path path;
  if (label.last) path.push_back(space_.Travelled(*label.last));
  for (State state = label.parent; state != kOrigin; state = labels_[state].parent)
    path.push_back(space_.Travelled(LastStretch(state)));
  // The path was gathered from its end to its start. In a mirrored space that is already the order
  // of travel.
  if (!space_.IsMirrored()) std::ranges::reverse(path);
  return path;
}

/// Adds as much of `stretch` as can be reached from `parent`, which enters it at `weight`, before a barrier or
/// the cutoff. Where weights differ from impedances, it goes on past the cutoff, as the stretch may yet be the way by
/// which its places are reached best, which leaves them out of reach.
void Search::AddReach(State parent, double weight, const Stretch& stretch, std::vector<ReachedStretch>& reach) {
  // With a single cost and no bias, the weight is the only total, and the path need not be added
  // up.
  const bool weight_tells_all = !biased_ && model_.CostCount() == 1;
  const auto keep = [&](ReachedStretch piece) {
    if (!biased_) {
      piece.weight_at_start = piece.at_start.front();
      piece.weight_at_end = piece.at_end.front();
    }
    reach.push_back(std::move(piece));
  };
  std::vector<double>& breaks = breaks_;
  model_.AllBarriers().Breaks(stretch, breaks);
  double weight_before = weight;
  for (std::size_t i = 1; i < breaks.size(); ++i) {
    const Stretch so_far{stretch.arc, stretch.from, breaks[i]};
    const double weight_after = weight + model_.Weight(space_.Travelled(so_far));
    // What blocks the way here blocks the rest of the stretch too.
    if (!(weight_after < kUnreachable)) return;

    ReachedStretch piece{{stretch.arc, breaks[i - 1], breaks[i]},
                         {},
                         weight_tells_all ? Totals{weight_after} : TotalsAfter(parent, so_far)};
    // The start is worked back from the end: a total of 12, of which the piece itself takes 5,
    // starts at 7.
    piece.at_start = piece.at_end;
    for (std::size_t cost = 0; cost < piece.at_start.size(); ++cost)
      piece.at_start[cost] -= model_.Amount(cost, space_.Travelled(piece.stretch));
    piece.weight_at_start = std::exchange(weight_before, weight_after);
    piece.weight_at_end = weight_after;
    // Without bias weight and impedance agree, so the piece can be cut before the contest, and
    // later pieces would only lie further out.
    if (!biased_ && piece.at_end.front() > cutoff_) {
      if (auto within = piece.Within(-kUnreachable, cutoff_)) keep(std::move(*within));
      return;
    }
    keep(std::move(piece));
  }
}

}  // namespace trellion::engine
