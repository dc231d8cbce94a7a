/*
 * Sends each demand to the open site with the lowest link value and prices changes from stored
 * figures. Evaluate finds the two lowest values for each demand and derives the total loss and
 * what closing each site would add. LossWith and BestSwap leave those figures unchanged, so they
 * answer for the sites last evaluated.
 */
#include <algorithm>

#include "engine/allocation/objective.h"

namespace trellion::engine {
namespace {

/// Knows each demand's best and second-best open site, so that one pass over a closed site's links prices its swap with
/// every open site at once. A link's value is what each unit of weight costs or, for attendance, the share that stays
/// away.
class NearestSiteObjective final : public Objective {
 public:
  explicit NearestSiteObjective(const AllocationProblem& problem)
      : Objective(problem), attendance_(problem.goal == AllocationGoal::MostAttendance) {
    MakeLinks([this](const Site&, const Demand& demand, double cost) {
      if (!attendance_) return demand.decay(cost);
      const double at_cutoff = demand.decay(demand.cutoff);
      // If the decay is 2 here and 8 at the cutoff, a quarter stays away. A zero at the cutoff
      // cannot be divided by and counts as nobody staying away.
      return at_cutoff > 0 ? std::min(1.0, demand.decay(cost) / at_cutoff) : 0;
    });
  }

  Loss Evaluate(const Sites& open) override {
    open_ = open;
    served_.assign(problem_.demands.size(), {});
    for (std::size_t position = 0; position < open.size(); ++position) {
      for (const auto [demand, value] : Links(open[position])) {
        Served& served = served_[demand];
        if (value < served.best) {
          served = {value, served.best, position};
        } else {
          served.second = std::min(served.second, value);
        }
      }
    }

    loss_ = {};
    closing_.assign(open.size(), {});
    for (std::size_t demand = 0; demand < served_.size(); ++demand) {
      const Served& served = served_[demand];
      loss_ += LossOf(demand, served.best);
      // An unserved demand still has position 0 and must not be charged to the site there. With
      // weight 2 and values 3 and 5, closing the best site adds 10 - 6 = 4 to the cost.
      if (served.best < kUnreachable)
        closing_[served.position] += LossOf(demand, served.second) - LossOf(demand, served.best);
    }
    work_ += served_.size();
    return loss_;
  }

  Loss LossWith(std::size_t site) override {
    Loss loss = loss_;
    for (const auto [demand, value] : Links(site))
      if (value < served_[demand].best) loss += LossOf(demand, value) - LossOf(demand, served_[demand].best);
    return loss;
  }

  Swap BestSwap(std::size_t site, std::size_t first) override {
    Loss opened = loss_;
    closing_after_ = closing_;
    for (const auto [demand, value] : Links(site)) {
      const Served& served = served_[demand];
      if (value >= served.second) continue;
      if (value < served.best) opened += LossOf(demand, value) - LossOf(demand, served.best);
      // Puts the worse of the new value and the best in place of the second best. For weight 1 and
      // values 3 and 5, closing costs 2; a new site at 4 makes that 2 + 4 - 5 = 1, and one at 2
      // makes it 0, because `opened` has already moved the demand.
      if (served.best < kUnreachable)
        closing_after_[served.position] += LossOf(demand, std::max(value, served.best)) - LossOf(demand, served.second);
    }
    work_ += open_.size();
    return BestOf(first, [&](std::size_t position) { return opened + closing_after_[position]; });
  }

  std::vector<Assignment> Assignments() override {
    return CollectAssignments(open_, [&](std::size_t site, const Link& link) {
      if (open_[served_[link.demand].position] != site) return -1.0;
      return problem_.demands[link.demand].weight * (attendance_ ? 1 - link.value : 1);
    });
  }

 private:
  struct Served {
    double best = kUnreachable;
    double second = kUnreachable;
    std::size_t position = 0;  ///< Of the best among the open sites.
  };

  Loss LossOf(std::size_t demand, double value) const {
    const double weight = problem_.demands[demand].weight;
    // Kept apart so that a weight is not multiplied by kUnreachable; the whole weight is lost
    // under either goal.
    if (value == kUnreachable) return {weight, 0};
    return attendance_ ? Loss{weight * value, 0} : Loss{0, weight * value};
  }

  const bool attendance_;
  std::vector<Served> served_;
  Loss loss_;
  std::vector<Loss> closing_;  ///< What closing each open site would add.
  std::vector<Loss> closing_after_;
};

}  // namespace

std::unique_ptr<Objective> MakeNearestSiteObjective(const AllocationProblem& problem) {
  return std::make_unique<NearestSiteObjective>(problem);
}

}  // namespace trellion::engine
