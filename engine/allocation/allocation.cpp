/*
 * Chooses which sites to open for a location-allocation problem and divides the demand among them.
 * The goal picks an objective, which scores a set of open sites as a loss of weight and cost; a
 * greedy start is then improved by trying every choice or by random swaps. The objective is shared
 * by all steps and remembers the set it evaluated last, so the order of calls matters: the
 * questions about adding or swapping one site refer to that set. The final choice is therefore
 * evaluated once more before its assignments are read.
 */
#include "engine/allocation/allocation.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <tuple>

#include "engine/allocation/objective.h"
#include "engine/random.h"

namespace trellion::engine {
namespace {

constexpr double kMostChoicesToTryAll = 5000;
// Counted in the objective's own units of work and not in seconds, so that the search stops at the
// same point on a slow machine as on a fast one.
constexpr std::size_t kWorkForAChoice = 1'200'000'000;
constexpr std::size_t kMostFruitlessShakes = 1500;
constexpr std::size_t kStrongestShake = 6;

/// Chooses which candidates to open beside the required sites, which stand first in every choice.
class SiteSearch {
 public:
  SiteSearch(const AllocationProblem& problem, Objective& objective, const CancelCheck& cancelled)
      : objective_(objective), cancelled_(cancelled), site_count_(problem.sites.size()) {
    // Competitors go into neither list, so the search can neither open nor close them.
    for (std::size_t site = 0; site < site_count_; ++site) {
      if (problem.sites[site].role == Site::Role::Required) required_.push_back(site);
      if (problem.sites[site].role == Site::Role::Candidate) candidates_.push_back(site);
    }
  }

  Sites Best(std::size_t count) {
    // With 2 required sites and 5 candidates, a count of 1 becomes 2 and a count of 9 becomes 7.
    count = std::clamp(count, required_.size(), required_.size() + candidates_.size());
    return Refine(OpenGreedily([&](const Sites& open, const Loss&) { return open.size() == count; }), {});
  }

  /// The best of the smallest choices that lose no more than `weight`, or than all sites together lose.
  Sites Fewest(double weight) {
    Sites all = required_;
    all.insert(all.end(), candidates_.begin(), candidates_.end());
    // Where even all sites together lose more than the limit, their loss becomes the limit;
    // otherwise no choice could ever be enough.
    const Loss allowed{std::max(weight, objective_.Evaluate(all).weight), 0};
    const Enough enough = [&](const Loss& loss) { return !objective_.IsBetter(allowed, {loss.weight, 0}); };

    Sites open = OpenGreedily([&](const Sites&, const Loss& loss) { return enough(loss); });
    // Closes one site at a time and repairs the smaller choice by swaps. The last size that was
    // still enough stands, and the final call then looks for the best choice of that size.
    while (open.size() > required_.size()) {
      const Sites fewer = Refine(WithoutLeastUseful(open), enough);
      if (!enough(objective_.Evaluate(fewer))) break;
      open = fewer;
    }
    return Refine(open, {});
  }

 private:
  using Enough = std::function<bool(const Loss&)>;

  /// A site gains less the more are open, so an old gain bounds the new one and few sites need a second look.
  template <typename Done>
  Sites OpenGreedily(const Done& done) {
    using Offer = std::tuple<Loss, std::size_t, std::size_t>;  // The change, the site, and how many were open then.
    std::priority_queue<Offer, std::vector<Offer>, std::greater<>> offers;
    // The first offers promise an unbounded gain, so each candidate is measured before it can be
    // opened. Their stamp, the number of all sites, cannot match the number open while a candidate
    // still waits.
    for (const std::size_t site : candidates_) offers.emplace(Loss{-kUnreachable, 0}, site, site_count_);

    Sites open = required_;
    for (Loss loss = objective_.Evaluate(open); !offers.empty() && !done(open, loss);) {
      ThrowIfCancelled(cancelled_);
      const auto [change, site, opened] = offers.top();
      offers.pop();
      // An offer measured against the present set is on top, so no other can beat it: its site
      // opens. An older offer is measured again below and put back.
      if (opened == open.size()) {
        open.push_back(site);
        loss = objective_.Evaluate(open);
        continue;
      }
      const Loss with = objective_.LossWith(site);
      // Weights that the objective does not tell apart count as no change, so that rounding noise
      // does not outrank a real difference in cost.
      const bool same_weight = !objective_.IsBetter({with.weight, 0}, {loss.weight, 0});
      offers.emplace(Loss{same_weight ? 0 : with.weight - loss.weight, with.cost - loss.cost}, site, open.size());
    }
    return open;
  }

  Sites WithoutLeastUseful(const Sites& open) {
    Choice best;
    for (std::size_t position = required_.size(); position < open.size(); ++position) {
      Sites fewer = open;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(position));
      Consider(fewer, best);
    }
    return best.open;
  }

  struct Choice {
    Sites open;
    Loss loss{kUnreachable, 0};
  };

  void Consider(const Sites& open, Choice& best) {
    ThrowIfCancelled(cancelled_);
    // Only a strictly better choice replaces the best, so the first of equals stays.
    if (const Loss loss = objective_.Evaluate(open); objective_.IsBetter(loss, best.loss)) best = {open, loss};
  }

  /// The best choice of as many sites, or the first that is `enough`.
  Sites Refine(const Sites& start, const Enough& enough) {
    const std::size_t free = start.size() - required_.size();
    // The number of ways to pick the free sites: 3 of 10 candidates give 10/1 * 9/2 * 8/3 = 120.
    // It is a double because large cases would overflow an integer.
    double choices = 1;
    for (std::size_t i = 0; i < free; ++i)
      choices *= static_cast<double>(candidates_.size() - i) / static_cast<double>(i + 1);
    const bool affordable = choices * static_cast<double>(WorkToEvaluate(start)) <= kWorkForAChoice;
    return choices <= kMostChoicesToTryAll && affordable ? TryAll(free) : ShakeAndDescend(start, enough);
  }

  std::size_t WorkToEvaluate(const Sites& open) {
    const std::size_t before = objective_.Work();
    objective_.Evaluate(open);
    return objective_.Work() - before;
  }

  Sites TryAll(std::size_t free) {
    Choice best;
    std::vector<char> taken(candidates_.size());
    // Starting with the marks in front, the permutations run downwards and meet each choice once:
    // for 2 of 3 they are 110, 101 and 011.
    std::fill_n(taken.begin(), free, 1);
    do {
      Sites open = required_;
      for (std::size_t i = 0; i < taken.size(); ++i)
        if (taken[i]) open.push_back(candidates_[i]);
      Consider(open, best);
    } while (std::prev_permutation(taken.begin(), taken.end()));
    return best.open;
  }

  /// Variable neighbourhood search: a few random swaps, then swaps that gain until there are none.
  Sites ShakeAndDescend(const Sites& start, const Enough& enough) {
    // Set before the first descent, which reads it too, and counted from the work already done, so
    // that each call gets a full allowance.
    work_limit_ = objective_.Work() + kWorkForAChoice;
    Choice best = Descend(start);
    for (std::size_t fruitless = 0; fruitless < kMostFruitlessShakes && objective_.Work() < work_limit_; ++fruitless) {
      // An empty function means that no loss is good enough to stop early.
      if (enough && enough(best.loss)) break;
      // While nothing gains, the shakes grow from 1 swap to 6 and then start again at 1, to get
      // out of both shallow and deep local optima.
      Choice next = Descend(Shaken(best.open, 1 + fruitless % kStrongestShake));
      if (objective_.IsBetter(next.loss, best.loss)) fruitless = 0;
      // Taking equals lets the search wander over plateaus, which coverage has many of.
      if (!objective_.IsBetter(best.loss, next.loss)) best = std::move(next);
    }
    return best.open;
  }

  Sites Shaken(Sites open, std::size_t swaps) {
    for (; swaps > 0 && open.size() > required_.size(); --swaps) {
      const std::size_t site = candidates_[random_.Below(candidates_.size())];
      // A site that is already open uses up its swap without effect. Replaced positions start
      // after the required sites, which thus stay open.
      if (std::ranges::find(open, site) == open.end())
        open[required_.size() + random_.Below(open.size() - required_.size())] = site;
    }
    return open;
  }

  Choice Descend(Sites open) {
    Loss loss = objective_.Evaluate(open);
    // With required sites alone there is nothing to swap out.
    if (open.size() == required_.size()) return {open, loss};
    std::vector<bool> is_open(site_count_);
    for (const std::size_t site : open) is_open[site] = true;

    Sites untried = candidates_;
    random_.Shuffle(untried);
    // Goes round the shuffled candidates until a whole round brings no gain or the work runs out.
    for (std::size_t i = 0, idle = 0; idle < untried.size() && objective_.Work() < work_limit_; ++i, ++idle) {
      const std::size_t site = untried[i % untried.size()];
      if (is_open[site]) continue;
      ThrowIfCancelled(cancelled_);
      const Objective::Swap swap = objective_.BestSwap(site, required_.size());
      if (!objective_.IsBetter(swap.loss, loss)) continue;
      is_open[std::exchange(open[swap.position], site)] = false;
      is_open[site] = true;
      // Evaluated anew because the next swap has to be measured against the changed set.
      loss = objective_.Evaluate(open);
      idle = 0;
    }
    return {open, loss};
  }

  Objective& objective_;
  const CancelCheck& cancelled_;
  const std::size_t site_count_;
  Sites required_;
  Sites candidates_;
  std::size_t work_limit_ = 0;
  // The fixed seed makes equal problems give equal results.
  Random random_{1};
};

std::unique_ptr<Objective> MakeObjective(const AllocationProblem& problem) {
  switch (problem.goal) {
    case AllocationGoal::MostMarketShare:
    case AllocationGoal::TargetMarketShare:
      return MakeMarketShareObjective(problem);
    case AllocationGoal::MostCapacitatedCoverage:
      return MakeCapacityObjective(problem);
    default:
      return MakeNearestSiteObjective(problem);
  }
}

Sites ChooseSites(const AllocationProblem& problem, Objective& objective, const CancelCheck& cancelled) {
  SiteSearch search(problem, objective, cancelled);
  // A limit of 0 is raised to what all sites together lose, so this covers whatever can be
  // covered.
  if (problem.goal == AllocationGoal::FewestSites) return search.Fewest(0);
  // With a total weight of 200 and a target of 0.75, a loss of up to 50 is allowed.
  if (problem.goal == AllocationGoal::TargetMarketShare)
    return search.Fewest(objective.TotalWeight() * (1 - problem.target_share));
  return search.Best(problem.count);
}

}  // namespace

double Decay::operator()(double cost) const {
  // Kept finite, so that sums and differences of decayed costs stay numbers.
  constexpr double kLargest = 1e150;
  if (kind == Kind::Linear) return std::min(cost, kLargest);
  // For example, e to the power 800 overflows to infinity and comes back as 1e150.
  return std::min(kind == Kind::Power ? std::pow(cost, parameter) : std::exp(parameter * cost), kLargest);
}

Objective::Objective(const AllocationProblem& problem) : problem_(problem) {
  for (const Demand& demand : problem.demands) total_weight_ += demand.weight;
}

Allocation Allocate(const AllocationProblem& problem, const CancelCheck& cancelled) {
  const std::unique_ptr<Objective> objective = MakeObjective(problem);
  Allocation allocation;
  allocation.open_sites = ChooseSites(problem, *objective, cancelled);
  std::ranges::sort(allocation.open_sites);
  // The search may have evaluated other sets since it found this one, and the assignments come
  // from the last.
  objective->Evaluate(allocation.open_sites);
  allocation.assignments = objective->Assignments();
  std::ranges::sort(allocation.assignments, {}, [](const Assignment& a) { return std::pair(a.demand, a.site); });
  // The share is taken of all weight, reached or not: 30 of 120 adds 0.25. Skipping assignments
  // without weight also avoids 0 / 0 when no demand has any.
  for (const Assignment& assignment : allocation.assignments)
    if (assignment.weight > 0 && problem.sites[assignment.site].role != Site::Role::Competitor)
      allocation.share += assignment.weight / objective->TotalWeight();
  return allocation;
}

}  // namespace trellion::engine
