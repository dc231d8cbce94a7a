#include "host/analysis/solvers/service_area/area_reach.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace trellion::service_area {
namespace {

/// Where facilities overlap much, each would otherwise double what is held, and the streets would be divided again
/// for nearly every one. Held until there are this many, they are divided a few times, on all cores, at the cost of
/// some tens of megabytes.
constexpr std::size_t kLeastDivided = std::size_t{1} << 18;

}  // namespace

engine::SearchSpace Facilities::MakeSpace() const {
  const bool outwards = direction == TravelDirection::FromFacilities;
  return engine::SearchSpace(network->Model(), outwards ? engine::Travel::FromOrigin : engine::Travel::ToOrigin);
}

Reach Facilities::FindReach(engine::Search& search, std::size_t facility) const {
  const auto& [site, breaks] = list[facility];
  const engine::Totals own = network->Select(site.amounts, network->CostAttributes());
  Reach reach = search.FindReach(site.location, breaks.back() - own.front());
  for (engine::ReachedStretch& reached : reach) {
    reached.origin = facility;
    engine::Add(own, reached.at_start);
    engine::Add(own, reached.at_end);
    reached.weight_at_start += own.front();
    reached.weight_at_end += own.front();
  }
  return reach;
}

void SharedReach::Add(Reach reach) {
  added_count_ += reach.size();
  held_.push_back(std::move(reach));
  if (added_count_ >= std::max(held_.front().size(), kLeastDivided)) Divide();
}

Reach SharedReach::Take() {
  if (held_.size() > 1) Divide();
  return std::exchange(held_.front(), {});
}

void SharedReach::Divide() {
  Reach divided = engine::KeepCheapest(std::exchange(held_, {}));
  held_.push_back(std::move(divided));
  added_count_ = 0;
}

std::vector<Reach> ByFacility(Reach reach, std::size_t facility_count) {
  std::vector<std::size_t> counts(facility_count);
  for (const engine::ReachedStretch& reached : reach) ++counts[reached.origin];
  std::vector<Reach> shares(facility_count);
  for (std::size_t facility = 0; facility < facility_count; ++facility) shares[facility].reserve(counts[facility]);
  for (engine::ReachedStretch& reached : reach) shares[reached.origin].push_back(std::move(reached));
  return shares;
}

}  // namespace trellion::service_area
