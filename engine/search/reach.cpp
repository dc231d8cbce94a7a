#include "engine/search/reach.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace trellion::engine {
namespace {

/// A range of an edge, and the stretch that is cheapest there.
struct Claim {
  double low;
  double high;
  const ReachedStretch* owner;
};

double ShareAt(const Stretch& stretch, double fraction) {
  return (fraction - stretch.from) / (stretch.to - stretch.from);
}

double ImpedanceAt(const ReachedStretch& reached, double fraction) {
  return std::lerp(reached.at_start.front(), reached.at_end.front(), ShareAt(reached.stretch, fraction));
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
  const double gain_low = ImpedanceAt(*held.owner, held.low) - ImpedanceAt(rival, held.low);
  const double gain_high = ImpedanceAt(*held.owner, held.high) - ImpedanceAt(rival, held.high);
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

}  // namespace

ReachedStretch ReachedStretch::Between(double one, double other) const {
  if ((one > other) == IsAlong(stretch.arc)) std::swap(one, other);
  ReachedStretch part{{stretch.arc, one, other}, at_start, at_end, origin};
  for (std::size_t cost = 0; cost < at_start.size(); ++cost) {
    part.at_start[cost] = std::lerp(at_start[cost], at_end[cost], ShareAt(stretch, one));
    part.at_end[cost] = std::lerp(at_start[cost], at_end[cost], ShareAt(stretch, other));
  }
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

std::vector<ReachedStretch> KeepCheapest(std::vector<ReachedStretch> stretches) {
  std::vector<std::pair<EdgeId, std::size_t>> order;
  order.reserve(stretches.size());
  for (const ReachedStretch& reached : stretches) order.emplace_back(EdgeOf(reached.stretch.arc), order.size());
  std::ranges::stable_sort(order);

  std::vector<ReachedStretch> kept;
  kept.reserve(stretches.size());
  std::vector<ReachedStretch> rivals;
  for (auto next = order.begin(); next != order.end(); rivals.clear()) {
    for (const EdgeId edge = next->first; next != order.end() && next->first == edge; ++next)
      rivals.push_back(std::move(stretches[next->second]));
    KeepCheapestOfEdge(rivals, kept);
  }
  return kept;
}

}  // namespace trellion::engine
