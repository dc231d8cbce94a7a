#include "host/analysis/solvers/service_area/area_reach.h"

#include <iterator>
#include <utility>

namespace trellion::service_area {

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
  }
  return reach;
}

void SharedReach::Add(Reach reach) {
  const bool is_first = stretches_.empty();
  stretches_.insert(stretches_.end(), std::move_iterator(reach.begin()), std::move_iterator(reach.end()));
  if (!is_first && stretches_.size() < 2 * divided_count_) return;
  if (!is_first) stretches_ = engine::KeepCheapest(std::move(stretches_));
  divided_count_ = stretches_.size();
}

Reach SharedReach::Take() {
  const bool is_divided = std::exchange(divided_count_, 0) == stretches_.size();
  Reach taken = std::exchange(stretches_, {});
  if (is_divided) return taken;
  return engine::KeepCheapest(std::move(taken));
}

std::vector<Reach> ByFacility(Reach reach, std::size_t facility_count) {
  std::vector<Reach> shares(facility_count);
  for (engine::ReachedStretch& reached : reach) shares[reached.origin].push_back(std::move(reached));
  return shares;
}

}  // namespace trellion::service_area
