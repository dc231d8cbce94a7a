/*
 * Compares Allocate with an exhaustive search on small random problems. RandomProblem makes the
 * problem, MeritOf scores one set of open sites, and ExpectBruteForce scores each permitted set
 * and compares the best with what Allocate found. A set is a bit mask in which bit i stands for
 * site i. The last test has too many demands for that and checks capacities instead.
 */
#include "engine/allocation/allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "engine/random.h"

namespace trellion::engine {
namespace {

using Goal = AllocationGoal;
using Role = Site::Role;

// Needs at least two sites, as the first two have fixed roles. The number to open is a third of
// the sites and one more, so 7 sites give 3. The seeds are fixed, so adding or moving a draw
// changes all problems after it.
AllocationProblem RandomProblem(Goal goal, std::size_t sites, std::uint32_t demands, Random& random) {
  AllocationProblem problem{.goal = goal, .count = sites / 3 + 1, .target_share = 0.5};
  const Decay decay{static_cast<Decay::Kind>(random.Below(3)), 0.2 + random.Fraction()};
  for (std::uint32_t i = 0; i < demands; ++i)
    problem.demands.push_back({1.0 + random.Below(5), goal == Goal::LeastImpedance ? kUnreachable : 4, decay});
  for (std::size_t i = 0; i < sites; ++i) {
    // ExpectBruteForce relies on these positions: its masks leave bit 0 clear for the competitor
    // and set bit 1 for the required site.
    Site site{i == 0   ? Role::Competitor
              : i == 1 ? Role::Required
                       : Role::Candidate,
              1.0 + random.Below(3), 3.0 + random.Below(5)};
    // Every site reaches every demand, in order, which is why the scoring can use reach[demand]
    // directly.
    for (std::uint32_t demand = 0; demand < demands; ++demand)
      site.reach.push_back({demand, 0.1 + 12 * random.Fraction()});
    problem.sites.push_back(site);
  }
  return problem;
}

/// Weight won, and minus the cost: the greater the better.
using Merit = std::pair<double, double>;

// Tries each demand unserved and then at each open site that is near enough and has room, and
// keeps the best. Pairs compare by their first part, so cost only decides between equal weights.
// With 3 open sites and 7 demands that is up to 4^7 = 16384 ways for each set.
Merit BestPacking(const AllocationProblem& problem, unsigned open, std::vector<double>& used, std::size_t demand) {
  if (demand == problem.demands.size()) return {};
  const auto& [weight, cutoff, decay] = problem.demands[demand];
  Merit best = BestPacking(problem, open, used, demand + 1);
  for (std::size_t site = 0; site < used.size(); ++site) {
    const double cost = problem.sites[site].reach[demand].cost;
    if (!(open >> site & 1) || cost > cutoff || used[site] + weight > problem.sites[site].capacity) continue;
    // The vector is shared by the whole recursion, so the weight must come off again before the
    // next site is tried.
    used[site] += weight;
    const Merit rest = BestPacking(problem, open, used, demand + 1);
    used[site] -= weight;
    best = std::max(best, {rest.first + weight, rest.second - weight * decay(cost)});
  }
  return best;
}

Merit MeritOf(const AllocationProblem& problem, unsigned open) {
  std::vector<double> used(problem.sites.size());
  if (problem.goal == Goal::MostCapacitatedCoverage) return BestPacking(problem, open, used, 0);
  Merit merit;
  for (std::size_t i = 0; i < problem.demands.size(); ++i) {
    const auto& [weight, cutoff, decay] = problem.demands[i];
    double nearest = kUnreachable, ours = 0, theirs = 0;
    for (std::size_t site = 0; site < problem.sites.size(); ++site) {
      const double cost = problem.sites[site].reach[i].cost;
      if (cost > cutoff) continue;
      if (open >> site & 1) nearest = std::min(nearest, cost), ours += problem.sites[site].attraction / decay(cost);
      // The competitor's pull counts although its bit is never set in the mask.
      if (site == 0) theirs = problem.sites[site].attraction / decay(cost);
    }
    // Also keeps the share below from dividing zero by zero where neither side reaches the demand.
    if (nearest == kUnreachable) continue;
    if (problem.goal == Goal::MostAttendance) {
      // Attendance falls to nothing at the cutoff, where the two decays are equal and the quotient
      // is 1.
      merit.first += weight * (1 - decay(nearest) / decay(cutoff));
    } else if (problem.goal == Goal::MostMarketShare || problem.goal == Goal::TargetMarketShare) {
      // With a weight of 4, a pull of 3 for the open sites and 1 for the competitor, 3 is won.
      merit.first += weight * ours / (ours + theirs);
    } else {
      merit = {merit.first + weight, merit.second - weight * decay(nearest)};
    }
  }
  return merit;
}

void ExpectBruteForce(const AllocationProblem& problem) {
  const unsigned all = (1u << problem.sites.size()) - 2;
  // Indexed by the number of open sites. The -1 loses to any real merit, as a weight won is never
  // negative.
  std::vector<Merit> best(problem.sites.size(), {-1, 0});
  const bool finds_count = problem.goal == Goal::FewestSites || problem.goal == Goal::TargetMarketShare;
  // Starting at 2 and adding 4 keeps the two lowest bits as they must be. Seven sites give 2, 6,
  // 10 and so on to 126, which is 32 sets.
  for (unsigned open = 2; open <= all; open += 4)
    if (const std::size_t size = std::popcount(open); finds_count || size == problem.count)
      best[size] = std::max(best[size], MeritOf(problem, open));

  double total = 0;
  for (const Demand& demand : problem.demands) total += demand.weight;
  std::size_t count = finds_count ? 1 : problem.count;
  // No more can be asked than all sites together win, so the loop below ends at the last entry at
  // the latest. If half of 20 is wanted but all sites win only 8, the aim is 8.
  const double needed =
      std::min(best.back().first, problem.goal == Goal::FewestSites ? total : total * problem.target_share);
  while (finds_count && best[count].first < needed - 1e-9) ++count;

  const Allocation found = Allocate(problem);
  unsigned open = 0;
  for (const std::size_t site : found.open_sites) open |= 1u << site;
  EXPECT_EQ(found.open_sites.size(), count);
  EXPECT_EQ(open & 3, 2u);
  EXPECT_NEAR(found.share * total, best[count].first, 1e-7);
  // Compares the cost and not the list of sites, since different sets may be equally good.
  EXPECT_NEAR(MeritOf(problem, open).second, best[count].second, 1e-7);
}

TEST(Allocation, EveryGoalEqualsBruteForce) {
  Random random(5);
  // The goals are taken by number, so one added to the enumeration needs a higher limit here.
  for (int goal = 0; goal < 7; ++goal) {
    SCOPED_TRACE(goal);
    for (int trial = 0; trial < 10; ++trial) ExpectBruteForce(RandomProblem(static_cast<Goal>(goal), 7, 7, random));
  }
}

TEST(Allocation, TheSearchFindsTheBestAmongTooManyChoicesToTry) {
  Random random(6);
  for (const Goal goal : {Goal::LeastImpedance, Goal::MostCoverage, Goal::MostAttendance, Goal::MostMarketShare}) {
    AllocationProblem problem = RandomProblem(goal, 17, 12, random);
    // One of the 8 is the required site, which leaves 7 of 15 candidates to choose: 6435 sets.
    problem.count = 8;
    ExpectBruteForce(problem);
  }
}

TEST(Allocation, ALargePackingKeepsToCapacitiesAndFillsThem) {
  Random random(7);
  AllocationProblem problem = RandomProblem(Goal::MostCapacitatedCoverage, 9, 200, random);
  // Four sites open, with room for 160 in all, while 200 demands of at least 1 each weigh more
  // than that.
  for (Site& site : problem.sites) site.capacity = 40;
  std::vector<double> used(problem.sites.size());
  std::vector<int> visits(problem.demands.size());
  const Allocation found = Allocate(problem);
  for (const Assignment& assignment : found.assignments) {
    used[assignment.site] += assignment.weight;
    // A demand goes whole to one site; a second assignment would make this 2.
    EXPECT_EQ(++visits[assignment.demand], 1);
  }
  for (const std::size_t site : found.open_sites) EXPECT_EQ(used[site], 40);
}

}  // namespace
}  // namespace trellion::engine
