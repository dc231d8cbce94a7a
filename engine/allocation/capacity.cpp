/*
 * Scores sets of open sites when each site holds a limited weight and a demand goes undivided to
 * one of them. Evaluate and the two trial methods all go through Pack, which lists the open sites
 * each demand can reach, refills their room, and then either tries every packing or assigns
 * greedily. Trials overwrite the shared choices and room but leave open_ alone, so Assignments
 * packs open_ afresh before it improves and reports the result.
 */
#include <algorithm>
#include <limits>
#include <tuple>

#include "engine/allocation/objective.h"

namespace trellion::engine {
namespace {

constexpr std::size_t kNoSite = std::numeric_limits<std::size_t>::max();

/// Packs whole demands into the open sites. That is itself a hard problem, so it is solved exactly only when small:
/// otherwise the demands with most to lose choose first, and then make room for each other.
class CapacityObjective final : public Objective {
 public:
  explicit CapacityObjective(const AllocationProblem& problem) : Objective(problem), options_(problem.demands.size()) {
    MakeLinks([](const Site&, const Demand& demand, double cost) { return demand.decay(cost); });
  }

  Loss Evaluate(const Sites& open) override { return Pack(open_ = open); }

  Loss LossWith(std::size_t site) override {
    Sites open = open_;
    open.push_back(site);
    return Pack(open);
  }

  Swap BestSwap(std::size_t site, std::size_t first) override {
    return BestOf(first, [&](std::size_t position) {
      Sites open = open_;
      open[position] = site;
      return Pack(open);
    });
  }

  std::vector<Assignment> Assignments() override {
    Pack(open_);
    for (int pass = 0; pass < kMostPasses && Rearrange();) ++pass;
    return CollectAssignments(open_, [&](std::size_t site, const Link& link) {
      return choices_[link.demand].site == site ? Weight(link.demand) : -1;
    });
  }

 private:
  // Bounds the product of each demand's options plus one, the number of packings if room were
  // unlimited. Ten demands with two sites each give 3^10 = 59,049 and are solved exactly; eleven
  // give 177,147 and are not.
  static constexpr double kMostExactPackings = 100'000;
  static constexpr int kMostPasses = 20;
  /// Looking at a pair here takes several times as long as in the other objectives.
  static constexpr std::size_t kWorkPerOption = 8;

  struct Option {
    std::size_t site = kNoSite;
    double value = 0;
  };

  double Weight(std::size_t demand) const { return problem_.demands[demand].weight; }
  // The tolerance absorbs rounding from repeated changes to room_. MoveIn also passes 0 to ask
  // whether a site is not overfull, and a negative weight to ask whether a leaving guest would
  // free enough.
  bool Fits(double weight, std::size_t site) const { return weight <= room_[site] + kRounding * TotalWeight(); }

  Loss LossOf(std::size_t demand, const Option& option) const {
    return option.site == kNoSite ? Loss{Weight(demand), 0} : Loss{0, Weight(demand) * option.value};
  }

  // Keeps room_ in step with choices_ for any change, including to or from no site. It does not
  // check Fits, and MoveIn relies on that to overfill a site for a moment.
  void Choose(std::size_t demand, const Option& option) {
    if (choices_[demand].site != kNoSite) room_[choices_[demand].site] += Weight(demand);
    if (option.site != kNoSite) room_[option.site] -= Weight(demand);
    choices_[demand] = option;
  }

  /// The cheapest site with room other than `except`, or none.
  Option BestWithRoom(std::size_t demand, std::size_t except = kNoSite) const {
    for (const Option& option : options_[demand])
      if (option.site != except && Fits(Weight(demand), option.site)) return option;
    return {};
  }

  Loss Pack(const Sites& open) {
    for (std::vector<Option>& options : options_) options.clear();
    room_.resize(problem_.sites.size());
    for (const std::size_t site : open) {
      room_[site] = problem_.sites[site].capacity;
      for (const auto [demand, value] : Links(site)) options_[demand].push_back({site, value});
    }
    double packings = 1;
    for (std::vector<Option>& options : options_) {
      std::ranges::sort(options, {}, [](const Option& option) { return std::pair(option.value, option.site); });
      packings *= static_cast<double>(options.size() + 1);
      work_ += kWorkPerOption * (options.size() + 1);
    }
    // Reset directly and not through Choose, which would add the old weights to room that has just
    // been refilled.
    choices_.assign(options_.size(), {});
    return packings <= kMostExactPackings ? PackExactly() : PackByRegret();
  }

  Loss TotalLoss() const {
    Loss loss;
    for (std::size_t demand = 0; demand < choices_.size(); ++demand) loss += LossOf(demand, choices_[demand]);
    return loss;
  }

  /// The demands that some open site reaches.
  std::vector<std::size_t> Reached() const {
    std::vector<std::size_t> demands;
    for (std::size_t demand = 0; demand < options_.size(); ++demand)
      if (!options_[demand].empty()) demands.push_back(demand);
    return demands;
  }

  Loss PackExactly() {
    best_choices_ = choices_;
    best_loss_ = {kUnreachable, 0};
    // Demands out of reach lose the same in every packing, so TotalLoss adds them afterwards. Each
    // demand passed on at least doubles the product, so there are at most 16 (2^16 = 65,536) and
    // the recursion stays shallow.
    TryAll(Reached(), {});
    // TryAll has undone its own choices, so the best ones are replayed to bring room_ into line
    // with them.
    for (std::size_t demand = 0; demand < choices_.size(); ++demand) Choose(demand, best_choices_[demand]);
    return TotalLoss();
  }

  void TryAll(std::span<const std::size_t> demands, const Loss& loss) {
    ++work_;
    // With weights and values of at least zero, the loss cannot shrink further down, so a branch
    // that does not beat the best already is cut. A leaf that gets past this is a new best.
    if (!IsBetter(loss, best_loss_)) return;
    if (demands.empty()) {
      best_choices_ = choices_;
      best_loss_ = loss;
      return;
    }
    const std::size_t demand = demands.front();
    for (const Option& option : options_[demand]) {
      if (!Fits(Weight(demand), option.site)) continue;
      Choose(demand, option);
      TryAll(demands.subspan(1), loss + LossOf(demand, option));
      Choose(demand, {});
    }
    TryAll(demands.subspan(1), loss + LossOf(demand, {}));
  }

  Loss PackByRegret() {
    std::vector<std::size_t> demands = Reached();
    // Regret is what missing the cheapest site costs per unit of weight: values 3 and 7 give 4,
    // and go before 1 and 2, which give 1. A demand with a single site goes ahead of these.
    // Regrets are not updated as sites fill up.
    std::ranges::sort(demands, {}, [&](std::size_t demand) {
      const std::vector<Option>& options = options_[demand];
      const double regret = options.size() > 1 ? options[1].value - options[0].value : kUnreachable;
      return std::tuple(-regret, options[0].value, demand);
    });
    for (const std::size_t demand : demands) Choose(demand, BestWithRoom(demand));
    return TotalLoss();
  }

  /// One pass in which each demand may take a better site, moving or dropping one demand that is there.
  bool Rearrange() {
    // A snapshot from the start of the pass. MoveIn skips guests that have moved since, and
    // newcomers cannot be displaced until the next pass.
    std::vector<std::vector<std::size_t>> guests(problem_.sites.size());
    for (std::size_t demand = 0; demand < choices_.size(); ++demand)
      if (choices_[demand].site != kNoSite) guests[choices_[demand].site].push_back(demand);

    bool improved = false;
    for (std::size_t demand = 0; demand < choices_.size(); ++demand) {
      for (const Option& wanted : options_[demand]) {
        if (wanted.site == choices_[demand].site) break;
        if (!MoveIn(demand, wanted, guests[wanted.site])) continue;
        improved = true;
        break;
      }
    }
    return improved;
  }

  bool MoveIn(std::size_t demand, const Option& wanted, std::span<const std::size_t> guests) {
    const Option former = choices_[demand];
    // Moves in before there is room, so that the former site is already free for a guest to take.
    // If this leaves the room at -3, a guest of weight 3 or more has to go.
    Choose(demand, wanted);
    if (Fits(0, wanted.site)) return true;
    for (const std::size_t guest : guests) {
      if (choices_[guest].site != wanted.site || guest == demand || !Fits(-Weight(guest), wanted.site)) continue;
      const Option elsewhere = BestWithRoom(guest, wanted.site);
      // A guest may end up with no site: weight 5 coming in for weight 3 lowers the lost weight
      // from 5 to 3. The first guest that improves the sum is taken, not the best one.
      if (!IsBetter(LossOf(demand, wanted) + LossOf(guest, elsewhere),
                    LossOf(demand, former) + LossOf(guest, choices_[guest])))
        continue;
      Choose(guest, elsewhere);
      return true;
    }
    Choose(demand, former);
    return false;
  }

  std::vector<std::vector<Option>> options_;  ///< For each demand, cheapest first.
  std::vector<Option> choices_;
  std::vector<double> room_;
  std::vector<Option> best_choices_;
  Loss best_loss_;
};

}  // namespace

std::unique_ptr<Objective> MakeCapacityObjective(const AllocationProblem& problem) {
  return std::make_unique<CapacityObjective>(problem);
}

}  // namespace trellion::engine
