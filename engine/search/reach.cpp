#include "engine/search/reach.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <ranges>
#include <span>
#include <utility>

#include "engine/search/cores.h"
#include "engine/search/parallel.h"

namespace trellion::engine {
namespace {

/// Fewer are settled on the caller's thread alone, as starting the workers would take longer.
constexpr std::size_t kStretchesPerRun = 4096;
constexpr std::size_t kRunsPerCore = 8;

/// A range of an edge, and the stretch that is cheapest there.
struct Claim {
  double low;
  double high;
  const ReachedStretch* owner;
};

double ShareAt(const Stretch& stretch, double fraction) {
  return (fraction - stretch.from) / (stretch.to - stretch.from);
}

double WeightAt(const ReachedStretch& reached, double fraction) {
  return std::lerp(reached.weight_at_start, reached.weight_at_end, ShareAt(reached.stretch, fraction));
}

void Append(const Claim& claim, std::vector<Claim>& claims) {
  if (!(claim.low < claim.high) || claim.owner == nullptr) return;
  if (!claims.empty() && claims.back().owner == claim.owner && claims.back().high == claim.low) {
    claims.back().high = claim.high;
  } else {
    claims.push_back(claim);
  }
}

/// Divides a claim, which may have no owner, between its owner and a rival that covers all of it.
void Contest(const Claim& held, const ReachedStretch& rival, std::vector<Claim>& claims) {
  if (!(held.low < held.high)) return;
  if (held.owner == nullptr) return Append({held.low, held.high, &rival}, claims);
  const double gain_low = WeightAt(*held.owner, held.low) - WeightAt(rival, held.low);
  const double gain_high = WeightAt(*held.owner, held.high) - WeightAt(rival, held.high);
  const bool lead_changes = (gain_low > 0) != (gain_high > 0);
  const double meeting = lead_changes ? std::lerp(held.low, held.high, gain_low / (gain_low - gain_high)) : held.high;

  // Where two ways cost the same at an end, rounding must not leave a sliver.
  constexpr double kSliver = 1e-9;
  const double split = meeting - held.low < kSliver ? held.low : held.high - meeting < kSliver ? held.high : meeting;
  Append({held.low, split, gain_low > 0 ? &rival : held.owner}, claims);
  Append({split, held.high, gain_high > 0 ? &rival : held.owner}, claims);
}

void Challenge(const std::vector<Claim>& claims, const ReachedStretch& rival, std::vector<Claim>& result) {
  result.clear();
  const auto settle = [&](const Claim& held) {
    const double low = std::clamp(std::min(rival.stretch.from, rival.stretch.to), held.low, held.high);
    const double high = std::clamp(std::max(rival.stretch.from, rival.stretch.to), held.low, held.high);
    Append({held.low, low, held.owner}, result);
    Contest({low, high, held.owner}, rival, result);
    Append({high, held.high, held.owner}, result);
  };
  double done = 0;
  for (const Claim& held : claims) {
    settle({done, held.low, nullptr});
    settle(held);
    done = held.high;
  }
  settle({done, 1, nullptr});
}

/// Where the stretches of each edge stand in lists of stretches, by edge, and in runs of neighbouring edges. On an edge
/// they keep the order of the lists, as the first of equals is kept.
class EdgeRuns {
 public:
  struct Entry {
    EdgeId edge;
    std::uint32_t list;
    std::uint32_t index;
    auto operator<=>(const Entry&) const = default;
  };

  explicit EdgeRuns(std::span<const std::vector<ReachedStretch>> lists) {
    const auto all = lists | std::views::join;
    if (std::ranges::empty(all)) return;
    const auto [lowest, highest] = std::ranges::minmax(all | std::views::transform(EdgeIndex));
    const std::size_t total = std::ranges::distance(all);
    const std::size_t cores = Cores();
    const std::size_t count = std::clamp<std::size_t>(total / kStretchesPerRun, 1, kRunsPerCore * cores);
    const std::size_t edge_count = highest - lowest + 1;
    const auto run_of = [&](const ReachedStretch& reached) {
      return (EdgeIndex(reached) - lowest) * count / edge_count;
    };

    starts_.assign(count + 1, 0);
    for (const ReachedStretch& reached : all) ++starts_[run_of(reached) + 1];
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    std::vector<std::size_t> filled(starts_.begin(), starts_.end() - 1);
    order_.resize(total);
    for (std::uint32_t list = 0; list < lists.size(); ++list) {
      for (std::uint32_t index = 0; index < lists[list].size(); ++index) {
        const ReachedStretch& reached = lists[list][index];
        order_[filled[run_of(reached)]++] = {EdgeOf(reached.stretch.arc), list, index};
      }
    }
  }

  std::size_t Count() const { return starts_.size() - 1; }
  std::size_t Total() const { return order_.size(); }
  /// Sorts the run by edge as it hands it out, on the thread that settles it; runs share nothing.
  std::span<Entry> Run(std::size_t run) {
    const std::span<Entry> entries = std::span(order_).subspan(starts_[run], starts_[run + 1] - starts_[run]);
    std::ranges::sort(entries);
    return entries;
  }

 private:
  static std::size_t EdgeIndex(const ReachedStretch& reached) { return Index(EdgeOf(reached.stretch.arc)); }

  std::vector<Entry> order_;
  std::vector<std::size_t> starts_ = {0, 0};
};

/// Runs `job(0)` to `job(count - 1)`, on all cores when there are several.
template <typename Job>
void ForEach(std::size_t count, const Job& job) {
  if (count == 1) return job(0);
  const auto run = [&job](std::size_t index) {
    job(index);
    return true;
  };
  WorkInParallel(count, run, [](std::size_t, bool) { return true; });
}

/// Settles the edges of one run, using up their stretches.
std::vector<ReachedStretch> SettleRun(std::span<const EdgeRuns::Entry> run,
                                      std::span<std::vector<ReachedStretch>> lists) {
  std::vector<ReachedStretch> kept;
  kept.reserve(run.size());
  std::vector<ReachedStretch> rivals;
  for (auto next = run.begin(); next != run.end(); rivals.clear()) {
    for (const EdgeId edge = next->edge; next != run.end() && next->edge == edge; ++next)
      rivals.push_back(std::move(lists[next->list][next->index]));
    KeepCheapestOfEdge(rivals, kept);
  }
  return kept;
}

}  // namespace

ReachedStretch ReachedStretch::Between(double one, double other) const {
  if ((one > other) == IsAlong(stretch.arc)) std::swap(one, other);
  ReachedStretch part{{stretch.arc, one, other}, at_start, at_end, origin};
  for (std::size_t cost = 0; cost < at_start.size(); ++cost) {
    part.at_start[cost] = std::lerp(at_start[cost], at_end[cost], ShareAt(stretch, one));
    part.at_end[cost] = std::lerp(at_start[cost], at_end[cost], ShareAt(stretch, other));
  }
  part.weight_at_start = std::lerp(weight_at_start, weight_at_end, ShareAt(stretch, one));
  part.weight_at_end = std::lerp(weight_at_start, weight_at_end, ShareAt(stretch, other));
  return part;
}

std::optional<ReachedStretch> ReachedStretch::Within(double lower, double upper) const {
  const double start = at_start.front();
  const double end = at_end.front();
  if (end <= lower || start > upper) return std::nullopt;
  if (start >= lower && end <= upper) return *this;
  const auto fraction_at = [&](double impedance) {
    return std::lerp(stretch.from, stretch.to, std::clamp((impedance - start) / (end - start), 0.0, 1.0));
  };
  if (fraction_at(lower) == fraction_at(upper)) return std::nullopt;
  ReachedStretch part = Between(fraction_at(lower), fraction_at(upper));
  part.at_start.front() = std::max(start, lower);
  part.at_end.front() = std::min(end, upper);
  return part;
}

void KeepCheapestOfEdge(std::span<ReachedStretch> rivals, std::vector<ReachedStretch>& kept) {
  // Kept from edge to edge, as there may be a million of them.
  thread_local std::vector<Claim> claims;
  thread_local std::vector<Claim> challenged;
  claims.clear();
  for (const ReachedStretch& rival : rivals) {
    Challenge(claims, rival, challenged);
    std::swap(claims, challenged);
  }
  for (const Claim& claim : claims) {
    ReachedStretch& owner = rivals[static_cast<std::size_t>(claim.owner - rivals.data())];
    const auto [low, high] = std::minmax(owner.stretch.from, owner.stretch.to);
    const bool is_whole = claim.low == low && claim.high == high;
    kept.push_back(is_whole ? std::move(owner) : owner.Between(claim.low, claim.high));
  }
}

std::vector<ReachedStretch> KeepCheapest(std::vector<std::vector<ReachedStretch>> lists) {
  // Edges are settled one by one, so runs of neighbouring edges are settled on all cores and joined in order. There
  // are many more runs than cores, which evens out the work where the origins crowd together.
  EdgeRuns runs(lists);
  std::vector<std::vector<ReachedStretch>> settled(runs.Count());
  ForEach(runs.Count(), [&](std::size_t run) { settled[run] = SettleRun(runs.Run(run), lists); });

  // Large blocks are freed on all cores too, as freeing one tidies the many small ones freed before it.
  std::vector<std::size_t> starts(settled.size() + 1);
  for (std::size_t run = 0; run < settled.size(); ++run) starts[run + 1] = starts[run] + settled[run].size();
  std::vector<ReachedStretch> kept(starts.back());
  ForEach(std::max(settled.size(), lists.size()), [&](std::size_t job) {
    if (job < settled.size()) {
      std::ranges::move(settled[job], kept.begin() + static_cast<std::ptrdiff_t>(starts[job]));
      std::vector<ReachedStretch>().swap(settled[job]);
    }
    if (job < lists.size()) std::vector<ReachedStretch>().swap(lists[job]);
  });
  return kept;
}

std::vector<ReachedStretch> KeepCheapest(std::vector<ReachedStretch> stretches) {
  std::vector<std::vector<ReachedStretch>> lists;
  lists.push_back(std::move(stretches));
  return KeepCheapest(std::move(lists));
}

}  // namespace trellion::engine
