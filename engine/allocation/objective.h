#pragma once

#include <cmath>
#include <memory>
#include <span>

#include "engine/allocation/allocation.h"

namespace trellion::engine {

using Sites = std::vector<std::size_t>;

/// How bad a choice of sites is: first by the weight that it loses, then by its cost.
struct Loss {
  double weight = 0;
  double cost = 0;

  Loss& operator+=(const Loss& other) { return *this = {weight + other.weight, cost + other.cost}; }
  friend Loss operator+(Loss a, const Loss& b) { return a += b; }
  friend Loss operator-(const Loss& a, const Loss& b) { return {a.weight - b.weight, a.cost - b.cost}; }
  auto operator<=>(const Loss&) const = default;
};

/// Judges choices of sites for one goal. It remembers the choice that it last evaluated, and answers for small changes
/// to that.
class Objective {
 public:
  struct Swap {
    std::size_t position = 0;  ///< Among the open sites, of the one to close.
    Loss loss;
  };

  explicit Objective(const AllocationProblem& problem);
  virtual ~Objective() = default;

  virtual Loss Evaluate(const Sites& open) = 0;
  virtual Loss LossWith(std::size_t site) = 0;
  /// The best way to open `site` in place of one of the open sites from position `first` on.
  virtual Swap BestSwap(std::size_t site, std::size_t first) = 0;
  virtual std::vector<Assignment> Assignments() = 0;

  /// Whether `a` is better by more than rounding.
  bool IsBetter(const Loss& a, const Loss& b) const {
    if (std::abs(a.weight - b.weight) > kRounding * total_weight_) return a.weight < b.weight;
    return a.cost < b.cost - kRounding * std::abs(b.cost);
  }

  double TotalWeight() const { return total_weight_; }
  /// Roughly the pairs of site and demand looked at so far. It bounds the search alike on every machine.
  std::size_t Work() const { return work_; }

 protected:
  static constexpr double kRounding = 1e-10;

  /// A pair within the cutoff, with the value that the goal gives it.
  struct Link {
    std::uint32_t demand;
    double value;
  };

  /// Fills the links, `value(site, demand, cost)` giving their values.
  template <typename Value>
  void MakeLinks(const Value& value) {
    for (const Site& site : problem_.sites) {
      std::vector<Link>& links = links_.emplace_back();
      for (const auto [demand, cost] : site.reach)
        if (IsWithinCutoff(demand, cost)) links.push_back({demand, value(site, problem_.demands[demand], cost)});
    }
  }

  std::span<const Link> Links(std::size_t site) {
    work_ += links_[site].size() + 1;
    return links_[site];
  }

  bool IsWithinCutoff(std::size_t demand, double cost) const {
    return cost < kUnreachable && cost <= problem_.demands[demand].cutoff;
  }

  /// Every pair of one of `sites` and a demand within the cutoff, with the weight that `share(site, link)` gives it,
  /// unless that is negative.
  template <typename Share>
  std::vector<Assignment> CollectAssignments(const Sites& sites, const Share& share) const {
    std::vector<Assignment> assignments;
    for (const std::size_t site : sites) {
      const Link* link = links_[site].data();
      for (const auto [demand, cost] : problem_.sites[site].reach)
        if (const double weight = IsWithinCutoff(demand, cost) ? share(site, *link++) : -1; weight >= 0)
          assignments.push_back({demand, site, weight, cost});
    }
    return assignments;
  }

  /// The best of the swaps from position `first` on, `loss_at(position)` giving their losses.
  template <typename LossAt>
  Swap BestOf(std::size_t first, const LossAt& loss_at) const {
    Swap best{first, loss_at(first)};
    for (std::size_t position = first + 1; position < open_.size(); ++position)
      if (const Loss loss = loss_at(position); IsBetter(loss, best.loss)) best = {position, loss};
    return best;
  }

  const AllocationProblem& problem_;
  Sites open_;
  std::size_t work_ = 0;

 private:
  std::vector<std::vector<Link>> links_;
  double total_weight_ = 0;
};

/// For the goals in which each demand goes to its nearest open site.
std::unique_ptr<Objective> MakeNearestSiteObjective(const AllocationProblem& problem);
std::unique_ptr<Objective> MakeMarketShareObjective(const AllocationProblem& problem);
std::unique_ptr<Objective> MakeCapacityObjective(const AllocationProblem& problem);

}  // namespace trellion::engine
