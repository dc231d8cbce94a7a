/*
 * Checks the search against a second, plainer solution and against small networks worked out by
 * hand. RandomCase builds a network with rules and places from a seed, BruteForce prices the best
 * way between those places, and the search's trips must agree in weight, in totals and when
 * itemized. The reach is in turn checked against trips. The remaining tests cover the division of
 * streets among origins, itineraries, cutoffs, cancelling, the order of parallel results and the
 * packing of paths.
 */
#include "engine/search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <random>

#include "engine/search/itinerary.h"
#include "engine/search/matrix.h"
#include "engine/search/packed_path.h"
#include "engine/search/parallel.h"
#include "tests/engine/test_graphs.h"

namespace trellion::engine {
namespace {

using Kind = BarrierEffect::Kind;
constexpr double kTolerance = 1e-7;

/// A small random network with every kind of rule. Locations and barrier ranges lie on eighths of their edges, and
/// point barriers between them.
class RandomCase {
 public:
  // Draws come from the one generator in sequence, so adding, removing or moving a draw changes
  // the case that a seed gives.
  explicit RandomCase(unsigned seed) : random_(seed) {
    GraphData data;
    for (std::size_t i = 0; i < kJunctions; ++i) AddJunction(data, {Number(0, 100), Number(0, 100)});
    for (std::size_t i = 0; i < kEdges; ++i) AddEdge(data, Below(kJunctions), Below(kJunctions));
    // Walk follows links, so the bare network has to be stored before turns can be drawn on it. It
    // is stored again once turns and attributes are complete.
    graph = Stored(data);
    // Either no turns or 25, of two to four arcs each. BruteForce remembers three arcs and adds
    // the one entered, which just covers the longest turn; longer ones here would need a longer
    // history there.
    for (std::size_t turns = Below(2) * 25; turns > 0; --turns) data.turns.push_back({{}, Walk(2 + Below(3))});
    const auto column = [&](std::size_t size, std::size_t one_in) {
      std::vector<double> values(size);
      for (double& value : values) value = Below(one_in) == 0 ? Number(0.1, 5) : 0;
      return values;
    };
    const std::size_t turns = data.turns.size();
    data.attributes = {{"Impedance", column(2 * kEdges, 1), column(kJunctions, 3), column(turns, 2)},
                       {"Accumulated", column(2 * kEdges, 1), column(kJunctions, 3), column(turns, 2)},
                       {"Prohibited", column(2 * kEdges, 6), column(kJunctions, 20), column(turns, 3)},
                       {"Biased", column(2 * kEdges, 3), {}, {}}};
    graph = Stored(data);

    rules.costs = {graph->Attribute(0), graph->Attribute(1)};
    rules.costs.resize(1 + Below(2));
    rules.restrictions = {{graph->Attribute(2)}, {graph->Attribute(3), Number(0.2, 5)}};
    rules.restrictions.resize(1 + Below(2));
    rules.u_turns = static_cast<UTurns>(Below(4));
    for (std::size_t barriers = Below(2) * 6; barriers > 0; --barriers) AddBarrier();
    const bool curbs = Below(2) == 0;
    while (places.size() < 6) {
      places.push_back(Below(4) == 0 ? Location::At(static_cast<JunctionId>(Below(kJunctions)))
                                     : Location::On(AnyEdge(), Eighth(), curbs ? AnyHeading() : Heading::Either));
    }
  }

  std::shared_ptr<const Graph> graph;
  TravelRules rules;
  std::vector<Location> places;

 private:
  static constexpr std::size_t kJunctions = 8;
  static constexpr std::size_t kEdges = 12;

  std::size_t Below(std::size_t count) { return random_() % count; }
  double Number(double low, double high) { return std::uniform_real_distribution(low, high)(random_); }
  double Eighth() { return static_cast<double>(1 + Below(7)) / 8; }
  EdgeId AnyEdge() { return static_cast<EdgeId>(Below(kEdges)); }
  Heading AnyHeading() { return static_cast<Heading>(Below(3)); }

  std::vector<Arc> Walk(std::size_t length) {
    std::vector<Arc> arcs{static_cast<Arc>(Below(2 * kEdges))};
    while (arcs.size() < length) {
      // Never empty, as the arc can at least be followed by its own reverse.
      const auto links = graph->LinksFrom(graph->Head(arcs.back()));
      arcs.push_back(links[Below(links.size())].arc);
    }
    return arcs;
  }

  void AddBarrier() {
    const BarrierEffect effect{static_cast<Kind>(Below(3)), {Number(0.2, 3), Number(0.2, 3)}};
    if (Below(6) == 0) return rules.junction_barriers.push_back({static_cast<JunctionId>(Below(kJunctions)), effect});
    const bool is_point = effect.kind == Kind::Add || (effect.kind == Kind::Block && Below(2) == 0);
    // Points fall on odd sixteenths and ranges start on eighths: a draw of 3/8 gives a point at
    // 5/16 or a range from 1/4. These fractions are exact in binary, which lets Drive compare them
    // with ==.
    const double from = Eighth() - (is_point ? 1.0 / 16 : 1.0 / 8);
    rules.edge_barriers.push_back(
        {AnyEdge(), from, is_point ? from : std::min(from + Eighth(), 1.0), AnyHeading(), effect});
  }

  std::mt19937 random_;
};

/// Weight, impedance and accumulated cost.
using Price = std::array<double, 3>;
// Only the weight tells that there is no way. Arrays compare entry by entry, so the least price is
// the one of least weight, and the two costs merely break ties.
constexpr Price kNoWay{kUnreachable, 0, 0};

Price operator+(const Price& a, const Price& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

/// Tries every way on, remembering the last three arcs, until nothing improves. Shares no logic with the search.
class BruteForce {
 public:
  // Keeps references to the graph and rules of the test, which must outlive it. Trying each arc as
  // the first one fills best_ with the price at the head of each history that can be reached, and
  // To only reads that.
  BruteForce(const RandomCase& test, const Location& origin)
      : graph_(*test.graph), rules_(test.rules), origin_(origin) {
    for (const Arc arc : AllArcs()) Go({arc}, Start(arc, 1));
  }

  // A junction is priced on arrival, without the cost of passing it, which Enter charges when the
  // way goes on. A place on an edge is reached either straight from the origin on the same arc or
  // by entering its arc after a recorded history.
  Price To(const Location& target) const {
    if (target.junction && Pass(*target.junction)[0] == kUnreachable) return kNoWay;
    if (target.junction && target.junction == origin_.junction) return {};
    Price best = kNoWay;
    for (const auto& [history, price] : best_)
      if (graph_.Head(history.back()) == target.junction) best = std::min(best, price);
    for (const Arc arc : AllArcs()) {
      if (!Serves(target, arc)) continue;
      best = std::min(best, Start(arc, ShareOf(target, arc)));
      for (const auto& [history, price] : best_)
        best = std::min(best, price + Enter(history, arc) + Drive(arc, 0, ShareOf(target, arc)));
    }
    return best;
  }

 private:
  std::vector<Arc> AllArcs() const {
    std::vector<Arc> arcs;
    for (const Link link : graph_.Links()) arcs.push_back(link.arc);
    return arcs;
  }
  // Fractions are measured along the edge and shares along the arc, so 0.25 of an edge is a share
  // of 0.75 on the arc against it.
  static double ShareOf(const Location& place, Arc arc) { return IsAlong(arc) ? place.fraction : 1 - place.fraction; }
  static bool Serves(const Location& place, Arc arc) {
    return !place.junction && place.edge == EdgeOf(arc) && Admits(place.heading, arc);
  }

  void Go(const std::vector<Arc>& history, const Price& price) {
    // The lookup is guarded because operator[] would insert a price of zero for a new history,
    // which nothing could improve on. A history not yet known has to beat kUnreachable, so closed
    // ways end here.
    if (price[0] >= (best_.contains(history) ? best_[history][0] : kUnreachable)) return;
    best_[history] = price;
    for (const Link link : graph_.LinksFrom(graph_.Head(history.back()))) {
      // Only the copy loses its oldest arc. Enter below still gets the full history, so a turn of
      // four arcs is recognised.
      std::vector<Arc> next(history.begin() + (history.size() == 3 ? 1 : 0), history.end());
      next.push_back(link.arc);
      pending_.emplace(price + Enter(history, link.arc) + Drive(link.arc, 0, 1), next);
    }
    // The outermost call does the draining and nested calls only add to pending_, which keeps the
    // recursion shallow however long the ways become. Taking the cheapest entry first avoids
    // following ways that would soon be improved.
    if (std::exchange(draining_, true)) return;
    while (!pending_.empty()) {
      const auto next = pending_.extract(pending_.begin());
      Go(next.mapped(), next.key());
    }
    draining_ = false;
  }

  // Scaling applies to the element's own share, while added amounts stay unscaled, in whatever
  // order the effects come. A value of 4 over a share of 0.125, scaled by 2 and with 1 added,
  // costs 4 * 0.125 * 2 + 1 = 2. Restrictions then act on the weight alone: a usage of 1.5 makes
  // it 3, while the impedance stays 2.
  template <typename Element>
  Price Plain(Element element, double share, const std::vector<BarrierEffect>& effects) const {
    Price price{};
    for (std::size_t cost = 0; cost < rules_.costs.size(); ++cost) {
      double scaled = share * rules_.costs[cost].Of(element);
      for (const BarrierEffect& effect : effects) {
        if (effect.kind == Kind::Block) return kNoWay;
        if (effect.kind == Kind::Scale) scaled *= effect.amounts[cost];
        if (effect.kind == Kind::Add) price[1 + cost] += effect.amounts[cost];
      }
      price[1 + cost] += scaled;
    }
    price[0] = price[1];
    for (const Restriction& restriction : rules_.restrictions)
      if (restriction.applies.Of(element) != 0)
        price[0] = restriction.usage < 0 ? kUnreachable : price[0] * restriction.usage;
    return price;
  }

  /// Between two shares of the arc, an eighth at a time.
  Price Drive(Arc arc, double from, double to) const {
    // Prices one piece with the barriers that cover the given share. The ends of a range are
    // excluded, so a place right at the end of a blocked range is not blocked, and a point barrier
    // counts only when hit exactly.
    const auto around = [&](double share, double length) {
      const double fraction = IsAlong(arc) ? share : 1 - share;
      std::vector<BarrierEffect> effects;
      for (const EdgeBarrier& barrier : rules_.edge_barriers) {
        const bool covers = fraction == barrier.from && fraction == barrier.to;
        if (barrier.edge == EdgeOf(arc) && Admits(barrier.heading, arc) &&
            (covers || (barrier.from < fraction && fraction < barrier.to)))
          effects.push_back(barrier.effect);
      }
      return Plain(arc, length, effects);
    };
    // The piece of length 0 takes nothing from the attributes but finds out whether the way may
    // start here at all, for instance inside a blocked range.
    Price price = from > to ? kNoWay : around(from, 0);
    // The middle of an eighth falls on the odd sixteenths where AddBarrier puts points: the piece
    // from 0.25 to 0.375 is sampled at 0.3125.
    for (double share = from; share < to; share += 0.125) price = price + around(share + 0.0625, 0.125);
    return price;
  }

  // The price of the first arc up to a share of it. A junction origin is not charged for being
  // passed, but if blocked it lets no way begin.
  Price Start(Arc arc, double to) const {
    if (graph_.Tail(arc) == origin_.junction && Pass(*origin_.junction)[0] < kUnreachable) return Drive(arc, 0, to);
    return Serves(origin_, arc) ? Drive(arc, ShareOf(origin_, arc), to) : kNoWay;
  }

  Price Pass(JunctionId junction) const {
    std::vector<BarrierEffect> effects;
    for (const JunctionBarrier& barrier : rules_.junction_barriers)
      if (barrier.junction == junction) effects.push_back(barrier.effect);
    return Plain(junction, 1, effects);
  }

  Price Enter(std::vector<Arc> history, Arc arc) const {
    if (graph_.Head(history.back()) != graph_.Tail(arc)) return kNoWay;
    const std::size_t edges = graph_.LinksFrom(graph_.Tail(arc)).size();
    // Indexed by the UTurns setting: everywhere, only at dead ends, at dead ends and where more
    // than two links leave, nowhere.
    const bool may_turn[] = {true, edges == 1, edges == 1 || edges > 2, false};
    if (arc == Reverse(history.back()) && !may_turn[Index(rules_.u_turns)]) return kNoWay;
    history.push_back(arc);
    Price price = Pass(graph_.Tail(arc));
    for (std::uint32_t turn = 0; turn < graph_.TurnCount(); ++turn) {
      const auto arcs = graph_.TurnArcs(TurnId{turn});
      // A turn is charged when its last arc is entered, so the comparison runs backwards from
      // there. The size check must come first, or std::equal would read past the start of a
      // shorter history.
      if (arcs.size() <= history.size() && std::equal(arcs.rbegin(), arcs.rend(), history.rbegin()))
        price = price + Plain(TurnId{turn}, 1, {});
    }
    return price;
  }

  const Graph& graph_;
  const TravelRules& rules_;
  Location origin_;
  std::map<std::vector<Arc>, Price> best_;
  std::multimap<Price, std::vector<Arc>> pending_;
  bool draining_ = false;
};

// The itemized steps must add up to the same costs as the totals, which catches a path and a price
// that do not belong together.
void ExpectTrip(const CostModel& model, const Trip& trip, const Price& expected) {
  Totals itemized(model.CostCount());
  for (const PathStep& step : model.Itemize(trip.path)) Add(step.amounts, itemized);
  EXPECT_NEAR(trip.weight, expected[0], kTolerance);
  for (std::size_t cost = 0; cost < model.CostCount(); ++cost) {
    EXPECT_NEAR(trip.totals[cost], expected[1 + cost], kTolerance);
    EXPECT_NEAR(itemized[cost], expected[1 + cost], kTolerance);
  }
}

TEST(Search, EqualsBruteForceInBothDirections) {
  for (unsigned seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE(seed);
    const RandomCase test(seed);
    std::vector<std::vector<Price>> expected;
    for (const Location& origin : test.places) {
      const BruteForce brute_force(test, origin);
      expected.emplace_back();
      for (const Location& target : test.places) expected.back().push_back(brute_force.To(target));
    }

    const CostModel model(*test.graph, test.rules);
    const double cutoff = seed % 3 == 0 ? 6 : kUnreachable;
    std::vector<MatrixOrigin> origins;
    for (const Location& place : test.places) origins.push_back({place, {.cutoff = cutoff}});
    for (const Travel travel : {Travel::FromOrigin, Travel::ToOrigin}) {
      const SearchSpace space(model, travel);
      std::size_t rows = 0;
      StreamMatrix(
          space, origins, Targets(space, test.places), Paths::Trace, [&](std::size_t origin, const auto& trips) {
            EXPECT_EQ(origin, rows++);
            for (std::size_t target = 0; target < test.places.size(); ++target) {
              // Searching towards the origin swaps the roles: the row's place is then where the
              // trips end.
              const Price& price = travel == Travel::FromOrigin ? expected[origin][target] : expected[target][origin];
              const auto trip = std::ranges::find(trips, target, &Trip::target);
              EXPECT_EQ(trip != trips.end(), price[0] < kUnreachable && price[1] <= cutoff) << origin << " " << target;
              if (trip != trips.end()) ExpectTrip(model, *trip, price);
            }
            return true;
          });
      EXPECT_EQ(rows, origins.size());
    }
  }
}

// A place is reached by the path that a trip to it takes, which is chosen by weight, and only if that path's impedance
// is within the cutoff.
TEST(Search, ReachHoldsEachPointOnceAtItsCost) {
  constexpr double kCutoff = 7;
  for (unsigned seed = 0; seed < 100; ++seed) {
    SCOPED_TRACE(seed);
    RandomCase test(seed);
    const CostModel model(*test.graph, test.rules);
    const SearchSpace space(model, static_cast<Travel>(seed % 2));
    Search search(space);
    const std::vector<ReachedStretch> reach = search.FindReach(test.places[0], kCutoff);

    for (std::uint32_t sample = 0; sample < 5 * test.graph->EdgeCount(); ++sample) {
      // Samples at 0.07, 0.28, 0.49, 0.7 and 0.91 miss the eighths and sixteenths where places and
      // barriers lie, so rounding at those points cannot decide the outcome.
      const Location place = Location::On(EdgeId{sample / 5}, 0.07 + 0.21 * (sample % 5));
      const auto trips = search.FindTrips(test.places[0], Targets(space, std::vector{place}), {.cutoff = kCutoff});
      std::vector<Totals> found;
      for (const ReachedStretch& piece : reach) {
        const auto& [arc, from, to] = piece.stretch;
        // True when just one end lies below the sample, whichever way the arc runs, so a point
        // where two pieces touch is counted once.
        if (EdgeOf(arc) == place.edge && (from < place.fraction) != (to < place.fraction))
          found.push_back(piece.Between(from, place.fraction).at_end);
      }
      // There is one target, so this also asserts that no two pieces cover the sample, and it
      // makes the access to trips[0] below valid.
      ASSERT_EQ(found.size(), trips.size());
      for (std::size_t cost = 0; !found.empty() && cost < model.CostCount(); ++cost)
        EXPECT_NEAR(found[0][cost], trips[0].totals[cost], kTolerance);
    }
  }
}

TEST(Search, DividesTheStreetsOfManyOriginsAsOneEdgeAtATimeWould) {
  // Enough rivals on enough edges to be divided on several cores, given out of order.
  std::mt19937 chance(7);
  std::uniform_real_distribution<double> fraction(0, 1);
  std::uniform_real_distribution<double> cost(0, 10);
  std::vector<ReachedStretch> stretches;
  for (std::size_t origin = 0; origin < 4; ++origin) {
    for (std::uint32_t edge = 0; edge < 20'000; edge += 1 + origin % 2) {
      const double from = fraction(chance);
      const double at_start = cost(chance);
      const Arc arc = origin % 2 == 0 ? Along(EdgeId{edge}) : Against(EdgeId{edge});
      const double at_end = at_start + cost(chance);
      stretches.push_back(
          {{arc, from, IsAlong(arc) ? 1.0 : 0.0}, {at_start, 1}, {at_end, 2}, origin, at_start, at_end});
    }
  }
  std::ranges::shuffle(stretches, chance);

  std::map<std::uint32_t, std::vector<ReachedStretch>> by_edge;
  for (const ReachedStretch& reached : stretches) by_edge[Index(EdgeOf(reached.stretch.arc))].push_back(reached);
  std::vector<ReachedStretch> expected;
  // The map hands over edges in ascending order, which fixes the order that KeepCheapest has to
  // return as well.
  for (auto& [edge, rivals] : by_edge) KeepCheapestOfEdge(rivals, expected);

  // Also given in lists of unequal lengths, one of them empty.
  std::vector<std::vector<ReachedStretch>> lists(4);
  for (std::size_t i = 0; i < stretches.size(); ++i) lists[std::min<std::size_t>(3, i / 7'000)].push_back(stretches[i]);
  lists.insert(lists.begin() + 1, std::vector<ReachedStretch>());

  for (const std::vector<ReachedStretch>& kept : {KeepCheapest(stretches), KeepCheapest(std::move(lists))}) {
    ASSERT_EQ(kept.size(), expected.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      ASSERT_EQ(kept[i].stretch.arc, expected[i].stretch.arc) << i;
      EXPECT_EQ(kept[i].origin, expected[i].origin) << i;
      EXPECT_EQ(kept[i].stretch.from, expected[i].stretch.from) << i;
      EXPECT_EQ(kept[i].stretch.to, expected[i].stretch.to) << i;
      EXPECT_EQ(kept[i].at_end, expected[i].at_end) << i;
    }
  }
}

//   0---1---2---3   4---5     Every edge costs 10. Going straight on at 1 is marked by an attribute.
//    \_____/
class SmallNetwork : public testing::Test {
 protected:
  SmallNetwork() {
    GraphData data;
    for (const double x : {0, 1, 2, 3, 4, 5}) AddJunction(data, {x, 0});
    for (const auto& [from, to] : {std::pair{0U, 1U}, {1, 2}, {2, 3}, {0, 2}, {4, 5}}) AddEdge(data, from, to);
    data.turns = {{{}, {Along(EdgeId{0}), Along(EdgeId{1})}}};
    data.attributes = {{"Cost", std::vector<double>(10, 10), {}, {}}, {"Marked", {}, {}, {1}}};
    graph_ = Stored(data);
    rules_.costs = {graph_->Attribute(0)};
  }

  static Location On(std::uint32_t edge, double fraction) { return Location::On(EdgeId{edge}, fraction); }

  // The index and cost of each waypoint visited, the cost counted from the one visited before. The
  // model is built anew per call, so a test may change rules_ in between.
  std::vector<std::pair<std::size_t, double>> Visits(const std::vector<Waypoint>& waypoints) const {
    const CostModel model(*graph_, rules_);
    const SearchSpace space(model);
    Search search(space);
    std::vector<std::pair<std::size_t, double>> visits;
    for (const Trip& trip : FindItinerary(search, waypoints)) visits.emplace_back(trip.target, trip.totals[0]);
    return visits;
  }

  std::shared_ptr<const Graph> graph_;
  TravelRules rules_;
};

TEST_F(SmallNetwork, ItineraryKeepsHeadingsAndSkipsWhatIsOutOfReach) {
  using Expected = std::vector<std::pair<std::size_t, double>>;
  EXPECT_EQ(Visits({{On(0, 0.5)}, {On(1, 0.25)}, {On(0, 0.5)}}), (Expected{{0, 0}, {1, 7.5}, {2, 7.5}}));
  // Bound to keep its heading, the trip from edge 1 cannot turn back for 10 and goes round by
  // junctions 2 and 0: 7.5 + 10 + 2.5 = 20.
  EXPECT_EQ(Visits({{On(0, 0.5)}, {On(1, 0.25), true}, {On(0, 0.25)}}), (Expected{{0, 0}, {1, 7.5}, {2, 20}}));
  EXPECT_EQ(Visits({{On(0, 0.5)}, {On(4, 0.5)}, {On(1, 0.5)}}), (Expected{{0, 0}, {2, 10}}));
  EXPECT_EQ(Visits({{On(4, 0.5)}, {On(0, 0.5)}, {On(1, 0.5)}}), (Expected{{1, 0}, {2, 10}}));
}

TEST_F(SmallNetwork, AvoidsATurnThatCostsNothing) {
  // Scaling the turn's own cost of 0 would change nothing, so the weight has to rise in another
  // way: too little at 1.3 to justify a detour that costs 10 more, but enough at 5. The detour is
  // 5 + 10 + 5 = 20.
  rules_.restrictions = {{graph_->Attribute(1), 1.3}};
  EXPECT_EQ(Visits({{On(0, 0.5)}, {On(1, 0.5)}}).back().second, 10);
  rules_.restrictions[0].usage = 5;
  EXPECT_EQ(Visits({{On(0, 0.5)}, {On(1, 0.5)}}).back().second, 20);
}

TEST_F(SmallNetwork, CountsOnlyTargetsWithinTheirOwnCutoffs) {
  const CostModel model(*graph_, rules_);
  const SearchSpace space(model);
  // Target 0 costs 2.5, above its cutoff of 2, and target 1 is set back by its third value of 50.
  // Neither may use up the count of two, which leaves target 3 at 12.5 and target 2 at 15.
  const Targets targets(space, {{On(0, 0.25), 2}, {On(0, 0.5), kUnreachable, 50}, {On(2, 0.5)}, {On(1, 0.25)}});
  const auto trips = Search(space).FindTrips(On(0, 0), targets, {.target_count = 2});
  ASSERT_EQ(trips.size(), 2U);
  EXPECT_EQ(trips[0].target, 3U);
  EXPECT_EQ(trips[1].target, 2U);
}

TEST_F(SmallNetwork, AMatrixCanBeCancelled) {
  const CostModel model(*graph_, rules_);
  const SearchSpace space(model);
  int checks = 0;
  EXPECT_THROW(TabulateTravel(space, std::vector(300, On(0, 0.5)), [&checks] { return ++checks > 5; }), Cancelled);
}

TEST(WorkInParallel, RunsTheCallersWorkAsTheWorkersGoAndHandsOverResultsInOrder) {
  for (const bool goes_on : {true, false}) {
    std::atomic<bool> working = false;
    std::vector<std::size_t> results;
    const auto work = [&](std::size_t job) {
      working = true;
      return job * job;
    };
    const auto consume = [&](std::size_t job, std::size_t result) {
      EXPECT_EQ(result, job * job);
      results.push_back(job);
      return true;
    };
    // Runs while the workers are busy and before any result is consumed. It waits for a job to
    // begin, for at most ten seconds so that a failure ends the test. Returning false means that
    // no result is handed over.
    const auto meanwhile = [&] {
      EXPECT_TRUE(results.empty());
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!working && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
      EXPECT_TRUE(working);
      return goes_on;
    };
    WorkInParallel(
        100, [](const CancelCheck&) { return 0; }, [&](int&, std::size_t job) { return work(job); }, consume, {},
        meanwhile);
    std::vector<std::size_t> all(goes_on ? 100 : 0);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(results, all);
  }
}

TEST(PackedPath, GivesBackEveryPathAsItWas) {
  const auto arc = [](std::uint32_t index) { return static_cast<Arc>(index); };
  // Fractions are compared exactly below, so packing may not round them. Where from is above to,
  // the arc is travelled against its edge.
  const std::vector<Path> paths = {
      {},
      {{arc(3), 0.25, 0.75}},
      {{arc(3), 0.75, 0.25}, Stretch::Whole(arc(8)), Stretch::Whole(arc(5)), {arc(6), 0, 0.5}},
      {Stretch::Whole(arc(1)), {arc(9), 0.5, 0}},
      // A stretch in the middle that covers only part of its edge keeps the path from being packed.
      {{arc(2), 0.5, 1}, {arc(4), 0, 0.5}, {arc(4), 0.5, 1}, Stretch::Whole(arc(7))},
  };
  for (const Path& path : paths) {
    const Path unpacked = PackedPath(path).Unpack();
    ASSERT_EQ(unpacked.size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
      EXPECT_EQ(unpacked[i].arc, path[i].arc);
      EXPECT_EQ(unpacked[i].from, path[i].from);
      EXPECT_EQ(unpacked[i].to, path[i].to);
    }
  }
}

}  // namespace
}  // namespace trellion::engine
