/*
 * Measures the weight lost when each demand is split between the open sites and the competitors in
 * proportion to their pull. The competitors' pull is summed once in the constructor. Evaluate sums
 * that of the open sites, and LossWith and BestSwap price changes against those sums without
 * altering them, so Evaluate must come first.
 */
#include <algorithm>

#include "engine/allocation/objective.h"

namespace trellion::engine {
namespace {

/// A site on top of a demand draws nearly all of it, not an infinite amount.
constexpr double kLeastDecay = 1e-6;

/// A link's value is the site's pull on the demand.
class MarketShareObjective final : public Objective {
 public:
  explicit MarketShareObjective(const AllocationProblem& problem)
      : Objective(problem), theirs_(problem.demands.size()), added_(problem.demands.size()) {
    MakeLinks([](const Site& site, const Demand& demand, double cost) {
      return site.attraction / std::max(kLeastDecay, demand.decay(cost));
    });
    for (std::size_t site = 0; site < problem.sites.size(); ++site) {
      if (problem.sites[site].role != Site::Role::Competitor) continue;
      competitors_.push_back(site);
      for (const auto [demand, pull] : Links(site)) theirs_[demand] += pull;
    }
  }

  Loss Evaluate(const Sites& open) override {
    open_ = open;
    ours_.assign(problem_.demands.size(), 0);
    for (const std::size_t site : open)
      for (const auto [demand, pull] : Links(site)) ours_[demand] += pull;
    lost_ = TotalWeight();
    for (std::size_t demand = 0; demand < ours_.size(); ++demand) lost_ -= Won(demand, ours_[demand]);
    work_ += ours_.size();
    return {lost_, 0};
  }

  Loss LossWith(std::size_t site) override {
    double lost = lost_;
    // Only demands that the site reaches can change. With weight 100, ours 3 and theirs 1, we win
    // 75; a further pull of 4 makes the share 7 / 8, so the loss falls by 12.5.
    for (const auto [demand, pull] : Links(site))
      lost -= Won(demand, ours_[demand] + pull) - Won(demand, ours_[demand]);
    return {lost, 0};
  }

  Swap BestSwap(std::size_t site, std::size_t first) override {
    const double opened = LossWith(site).weight;
    for (const auto [demand, pull] : Links(site)) added_[demand] = pull;
    const Swap best = BestOf(first, [&](std::size_t position) {
      double lost = opened;
      // Prices the closing with the new site already counted, because the two may share demands
      // and their effects do not simply add up.
      for (const auto [demand, pull] : Links(open_[position]))
        lost += Won(demand, ours_[demand] + added_[demand]) - Won(demand, ours_[demand] - pull + added_[demand]);
      return Loss{lost, 0};
    });
    // The next call relies on finding zeros, and only these entries were set.
    for (const Link& link : Links(site)) added_[link.demand] = 0;
    return best;
  }

  std::vector<Assignment> Assignments() override {
    Sites all = open_;
    all.insert(all.end(), competitors_.begin(), competitors_.end());
    return CollectAssignments(all, [&](std::size_t, const Link& link) {
      if (link.value <= 0) return -1.0;
      return problem_.demands[link.demand].weight * link.value / (ours_[link.demand] + theirs_[link.demand]);
    });
  }

 private:
  double Won(std::size_t demand, double pull) const {
    // With no pull on either side the share would be 0 / 0, so it counts as nothing won.
    return pull > 0 ? problem_.demands[demand].weight * pull / (pull + theirs_[demand]) : 0;
  }

  Sites competitors_;
  std::vector<double> ours_;
  std::vector<double> theirs_;
  std::vector<double> added_;  ///< The pull of the site being tried; otherwise zero.
  double lost_ = 0;
};

}  // namespace

std::unique_ptr<Objective> MakeMarketShareObjective(const AllocationProblem& problem) {
  return std::make_unique<MarketShareObjective>(problem);
}

}  // namespace trellion::engine
