/*
 * Answers which travel barriers block and what they make it cost. The constructor brings the
 * barriers into order and sorts them by element, so that each later question finds those of its
 * element by binary search. The cost of a stretch is built from the pieces that `Breaks` cuts:
 * each piece is scaled by itself, then the added amounts follow.
 */
#include "engine/search/barriers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trellion::engine {
namespace {

using Kind = BarrierEffect::Kind;

/// Point barriers are kept this far inside their edges, so that travelling the whole edge passes them.
constexpr double kInset = 1e-9;

// An effect of another kind, or an amount that is absent or negative, gives the neutral value: 1
// for scaling, 0 for adding. So callers can apply it to every barrier without looking at the kind
// first.
double AmountOf(const BarrierEffect& effect, Kind kind, std::size_t cost) {
  if (effect.kind == kind && cost < effect.amounts.size() && effect.amounts[cost] >= 0) return effect.amounts[cost];
  return kind == Kind::Scale ? 1 : 0;
}

bool Meets(const EdgeBarrier& barrier, const Stretch& stretch) {
  // Both comparisons are strict, so merely touching an end is not meeting. A point barrier at 0.5
  // is met by travel from 0.2 to 0.8, but not by travel from 0.5 to 0.8.
  return Admits(barrier.heading, stretch.arc) && std::min(stretch.from, stretch.to) < barrier.to &&
         barrier.from < std::max(stretch.from, stretch.to);
}

/// How much of a barrier that the stretch meets is passed.
double SharePassed(const EdgeBarrier& barrier, const Stretch& stretch) {
  // A point has no length to divide by, and is passed in full once it is met.
  if (barrier.from == barrier.to) return 1;
  const auto within = [&barrier](double fraction) { return std::clamp(fraction, barrier.from, barrier.to); };
  // For a barrier from 0.2 to 0.6 and a stretch from 0.4 to 1, this is (0.6 - 0.4) / 0.4, or a
  // half.
  return std::abs(within(stretch.to) - within(stretch.from)) / (barrier.to - barrier.from);
}

}  // namespace

Barriers::Barriers(std::vector<EdgeBarrier> on_edges, std::vector<JunctionBarrier> on_junctions)
    : on_edges_(std::move(on_edges)), on_junctions_(std::move(on_junctions)) {
  for (EdgeBarrier& barrier : on_edges_) {
    if (barrier.from > barrier.to) std::swap(barrier.from, barrier.to);
    // Without the inset, a point at 0 or 1 would not be met even by travel along the whole edge,
    // as `Meets` compares strictly.
    if (barrier.from == barrier.to) barrier.from = barrier.to = std::clamp(barrier.from, kInset, 1 - kInset);
  }
  // The `equal_range` calls in `On` depend on these two orders.
  std::ranges::stable_sort(on_edges_, {}, &EdgeBarrier::edge);
  std::ranges::stable_sort(on_junctions_, {}, &JunctionBarrier::junction);
}

std::span<const EdgeBarrier> Barriers::On(Arc arc) const {
  return std::ranges::equal_range(on_edges_, EdgeOf(arc), {}, &EdgeBarrier::edge);
}

std::span<const JunctionBarrier> Barriers::On(JunctionId junction) const {
  return std::ranges::equal_range(on_junctions_, junction, {}, &JunctionBarrier::junction);
}

bool Barriers::Block(const Stretch& stretch) const {
  return std::ranges::any_of(On(stretch.arc), [&stretch](const EdgeBarrier& barrier) {
    return barrier.effect.kind == Kind::Block && Meets(barrier, stretch);
  });
}

bool Barriers::Block(JunctionId junction) const {
  return std::ranges::any_of(On(junction), [](const auto& barrier) { return barrier.effect.kind == Kind::Block; });
}

double Barriers::Amount(std::size_t cost, const Stretch& stretch, double whole_arc) const {
  const std::span<const EdgeBarrier> barriers = On(stretch.arc);
  if (barriers.empty()) return whole_arc * std::abs(stretch.to - stretch.from);

  double amount = 0;
  std::vector<double> breaks;
  Breaks(stretch, breaks);
  // Within a piece the same scales hold throughout, and overlapping ones multiply. If the whole
  // arc costs 10 and its second half is scaled by 2, the pieces come to 5 and 10, so 15.
  for (std::size_t i = 1; i < breaks.size(); ++i) {
    double piece = whole_arc * std::abs(breaks[i] - breaks[i - 1]);
    for (const EdgeBarrier& barrier : barriers)
      if (Meets(barrier, {stretch.arc, breaks[i - 1], breaks[i]})) piece *= AmountOf(barrier.effect, Kind::Scale, cost);
    amount += piece;
  }
  // Added after the loop, so that no scale touches these amounts and a barrier cut into several
  // pieces still counts once.
  for (const EdgeBarrier& barrier : barriers)
    if (Meets(barrier, stretch)) amount += AmountOf(barrier.effect, Kind::Add, cost) * SharePassed(barrier, stretch);
  return amount;
}

double Barriers::Amount(std::size_t cost, JunctionId junction, double plain) const {
  double added = 0;
  // Scales act on the plain cost alone, so the order of the barriers does not matter: 5 scaled by
  // 2 with 3 added is 13 either way.
  for (const JunctionBarrier& barrier : On(junction)) {
    plain *= AmountOf(barrier.effect, Kind::Scale, cost);
    added += AmountOf(barrier.effect, Kind::Add, cost);
  }
  return plain + added;
}

void Barriers::Breaks(const Stretch& stretch, std::vector<double>& breaks) const {
  const auto [low, high] = std::minmax(stretch.from, stretch.to);
  breaks.assign({low, high});
  for (const EdgeBarrier& barrier : On(stretch.arc)) {
    for (const double end : {barrier.from, barrier.to})
      if (low < end && end < high) breaks.push_back(end);
  }
  std::ranges::sort(breaks);
  // A stretch without length keeps a single break, so `Amount` finds no pieces in it.
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  if (!IsAlong(stretch.arc)) std::ranges::reverse(breaks);
}

}  // namespace trellion::engine
