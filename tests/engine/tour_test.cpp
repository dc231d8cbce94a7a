/*
 * Checks FindBestOrder against orders whose quality is known: all permutations for small problems,
 * a lattice with a provable minimum, and crowds of stops that reduce to a few places. Judge scores
 * an order independently of the solver, and its tuple compares gaps first, then lateness, then
 * weight.
 */
#include "engine/tour/tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine/random.h"

namespace trellion::engine {
namespace {

using Order = std::vector<std::size_t>;

/// Legs without a way, lateness and weight.
std::tuple<int, double, double> Judge(const TourProblem& problem, const Order& order) {
  int gaps = 0;
  double late = 0, weight = 0, clock = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const double leg = i ? problem.weights[order[i - 1] * problem.count + order[i]] : 0;
    gaps += leg == kUnreachable;
    if (leg < kUnreachable) weight += leg, clock += leg;
    if (problem.stops.empty()) continue;
    // Lateness is taken on arrival, before waiting and service. Arriving at 30 where a stop closes
    // at 25 and lasts 2 adds 5, and the clock leaves at 32.
    late += std::max(0.0, clock - problem.stops[order[i]].closes);
    clock = std::max(clock, problem.stops[order[i]].opens) + problem.stops[order[i]].duration;
  }
  return {gaps, late, weight};
}

TEST(Tour, SmallOneWayProblemsEqualBruteForce) {
  Random random(3);
  for (std::size_t trial = 0; trial < 96; ++trial) {
    TourProblem problem{
        .count = 2 + trial % 7, .keep_first = trial % 2 == 0, .keep_last = trial % 4 < 2, .start_time = 0};
    // Each direction gets its own draw, and whole numbers keep the sums exact, so scores can be
    // compared for equality at the end.
    for (std::size_t i = 0; i < problem.count * problem.count; ++i)
      problem.weights.push_back(trial % 5 == 0 && random.Below(4) == 0 ? kUnreachable : 1.0 + random.Below(30));
    problem.travel_times = problem.weights;
    for (std::size_t i = 0; trial % 3 == 0 && i < problem.count; ++i) {
      const double opens = random.Below(80);
      problem.stops.push_back({opens, opens + 25, 2});
    }

    Order order(problem.count);
    std::iota(order.begin(), order.end(), 0);
    const Order found = FindBestOrder(problem);
    ASSERT_TRUE(std::ranges::is_permutation(found, order));
    EXPECT_TRUE(!problem.keep_first || found.front() == 0);
    EXPECT_TRUE(!problem.keep_last || found.back() == order.back());
    auto best = Judge(problem, order);
    // Only the free middle is permuted. It starts sorted, so no order is missed, and at most 8! =
    // 40,320 are judged.
    while (std::next_permutation(order.begin() + problem.keep_first, order.end() - problem.keep_last))
      best = std::min(best, Judge(problem, order));
    EXPECT_EQ(Judge(problem, found), best) << "trial " << trial;
  }
}

using Points = std::vector<std::pair<int, int>>;

/// From the first point back to it, as the crow flies.
TourProblem RoundTrip(Points points) {
  // The return is a stop of its own, a copy of the first, held at the end by keep_last.
  points.push_back(points.front());
  TourProblem problem{.count = points.size(), .keep_first = true, .keep_last = true};
  for (const auto& [x, y] : points)
    for (const auto& [to_x, to_y] : points) problem.weights.push_back(std::hypot(x - to_x, y - to_y));
  return problem;
}

double LightestWeight(const TourProblem& problem) { return std::get<2>(Judge(problem, FindBestOrder(problem))); }

TEST(Tour, WalksAShuffledLatticeInSingleSteps) {
  Points points;
  for (int i = 0; i < 144; ++i) points.emplace_back(i % 12, i / 12);
  Random(1).Shuffle(points);
  const TourProblem problem = RoundTrip(points);
  // None of the 144 legs can be shorter than 1, so 144 is the least possible.
  EXPECT_EQ(LightestWeight(problem), 144);
  EXPECT_THROW(FindBestOrder(problem, [] { return true; }), Cancelled);
}

TEST(Tour, VisitsCrowdsOfStopsInTheBestOrderOfTheirPlaces) {
  Random random(1);
  Points places, stops;
  for (int i = 0; i < 9; ++i) places.emplace_back(random.Below(1000), random.Below(1000));
  for (const auto& place : places) stops.insert(stops.end(), 13, place);
  // Moving between the 13 stops at one place is free, so the best tour of all 117 stops weighs as
  // much as that of the 9 places.
  EXPECT_NEAR(LightestWeight(RoundTrip(stops)), LightestWeight(RoundTrip(places)), 1e-6);
}

}  // namespace
}  // namespace trellion::engine
