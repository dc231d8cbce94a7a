/*
 * Turns a cost model into the tables that a search reads: link weights, junction weights and a
 * turn matcher. Junctions and turns are priced on construction, while link weights start as NaN
 * and are filled one junction at a time when LinkWeightsFrom first finds them so. Threads share
 * that filling, so an atomic state for each junction picks a single writer. Mirroring is settled
 * here too, and a search towards its origin still follows links outwards.
 */
#include "engine/search/search_space.h"

#include <algorithm>
#include <limits>
#include <thread>
#include <utility>

namespace trellion::engine {

SearchSpace::SearchSpace(const CostModel& model, Travel travel)
    : model_(model),
      mirrored_(travel == Travel::ToOrigin),
      has_barrier_(Network().EdgeCount()),
      link_weights_(new double[Network().ArcCount() + 1]),
      weighed_(new std::atomic<std::uint8_t>[Network().JunctionCount()]()) {
  std::fill_n(link_weights_.get(), Network().ArcCount(), std::numeric_limits<double>::quiet_NaN());
  // Stands in for the first weight of a last junction without links: the read stays in bounds and,
  // not being NaN, asks for no weighing.
  link_weights_[Network().ArcCount()] = 0;
  for (const EdgeBarrier& barrier : model_.AllBarriers().OnEdges()) has_barrier_[Index(barrier.edge)] = true;
  WeighJunctions();
  PriceTurns();
}

std::vector<Arc> SearchSpace::ArcsThrough(const Location& location) const {
  std::vector<Arc> arcs;
  // The heading is tested on the arc as travelled, before mirroring; testing the mirrored arc
  // would compare it with the opposite direction.
  for (const Arc arc : {Along(location.edge), Against(location.edge)})
    if (Admits(location.heading, arc)) arcs.push_back(mirrored_ ? Reverse(arc) : arc);
  return arcs;
}

bool SearchSpace::AllowsUTurn(JunctionId junction) const {
  const std::size_t edges = Network().LinksFrom(junction).size();
  switch (model_.UTurnRule()) {
    case UTurns::Anywhere:
      return true;
    case UTurns::AtDeadEnds:
      return edges == 1;
    case UTurns::AtDeadEndsAndIntersections:
      return edges != 2;
    case UTurns::Never:
      break;
  }
  return false;
}

void SearchSpace::WeighLinksFrom(JunctionId junction) const {
  const std::span<const Link> links = Network().LinksFrom(junction);
  // A junction without links shares its place with the next one, whose NaN may have led here.
  if (links.empty()) return;
  std::atomic<std::uint8_t>& state = weighed_[Index(junction)];
  std::uint8_t expected = kUnweighed;
  if (!state.compare_exchange_strong(expected, kWeighing, std::memory_order_acquire)) {
    // Another search is weighing them, which takes no longer than a few links.
    while (state.load(std::memory_order_acquire) != kWeighed) std::this_thread::yield();
    return;
  }
  const auto weigh = [this](Link link) {
    const Arc arc = mirrored_ ? Reverse(link.arc) : link.arc;
    return has_barrier_[Index(EdgeOf(arc))] ? model_.Weight(Stretch::Whole(arc)) : model_.PlainWeight(arc);
  };
  double* const weights = link_weights_.get() + Network().FirstLink(junction);
  for (std::size_t i = 1; i < links.size(); ++i) weights[i] = weigh(links[i]);
  // The release pairs with the acquire in LinkWeightsFrom: whoever sees this number also sees the
  // weights written above it.
  std::atomic_ref<double>(weights[0]).store(weigh(links[0]), std::memory_order_release);
  state.store(kWeighed, std::memory_order_release);
}

void SearchSpace::WeighJunctions() {
  // The table then stays empty, which JunctionWeight reads as 0 everywhere.
  if (!model_.JunctionsMatter()) return;
  junction_weights_.resize(Network().JunctionCount());
  for (std::size_t i = 0; i < junction_weights_.size(); ++i)
    junction_weights_[i] = model_.Weight(static_cast<JunctionId>(i));
}

void SearchSpace::PriceTurns() {
  std::vector<TurnMatcher::Turn> turns;
  for (std::size_t i = 0; i < Network().TurnCount(); ++i) {
    const auto id = static_cast<TurnId>(i);
    TurnMatcher::Price price{model_.Weight(id), model_.Amounts(id)};
    // A turn that weighs nothing is still kept if it adds to some total.
    if (price.weight == 0 && std::ranges::all_of(price.totals, [](double amount) { return amount == 0; })) continue;

    std::vector<Arc> arcs(Network().TurnArcs(id).begin(), Network().TurnArcs(id).end());
    // A search meets the turn a, b, c as reversed c, reversed b, reversed a, so both the order and
    // each arc are flipped.
    if (mirrored_) {
      std::ranges::reverse(arcs);
      std::ranges::transform(arcs, arcs.begin(), Reverse);
    }
    turns.push_back({std::move(arcs), std::move(price)});
  }
  turns_ = TurnMatcher(turns, Network().ArcCount());
}

}  // namespace trellion::engine
