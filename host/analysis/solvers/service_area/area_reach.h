#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/search/search.h"
#include "host/analysis/solvers/sites.h"
#include "host/api/solver_settings.h"

namespace trellion::service_area {

/// Stretches whose `origin` is the place of their facility in the list, ordered by edge and along it.
using Reach = std::vector<engine::ReachedStretch>;

struct Facility {
  Site site;
  std::vector<double> breaks;  ///< Rising, and one at least.

  /// The part of a stretch that lies beyond the break before `band`, and within the break `band`.
  std::optional<engine::ReachedStretch> InBand(const engine::ReachedStretch& reached, std::size_t band) const {
    return reached.Within(Floor(band), breaks[band]);
  }
  /// Whether `InBand` would give the whole stretch.
  bool HoldsWhole(const engine::ReachedStretch& reached, std::size_t band) const {
    return reached.at_start.front() >= Floor(band) && reached.at_end.front() <= breaks[band];
  }

 private:
  double Floor(std::size_t band) const { return band == 0 ? -engine::kUnreachable : breaks[band - 1]; }
};

/// The usable facilities of one solve, on their network.
struct Facilities {
  std::shared_ptr<const SolveNetwork> network;
  TravelDirection direction = TravelDirection::FromFacilities;
  std::vector<Facility> list = {};

  engine::SearchSpace MakeSpace() const;
  /// The streets within a facility's last break. The totals start from the facility's own costs.
  Reach FindReach(engine::Search& search, std::size_t facility) const;
};

/// Divides the streets among facilities, each place going to the one whose path there weighs least. It holds little
/// more than the outcome, or than a few hundred thousand stretches, however much the facilities overlap.
class SharedReach {
 public:
  void Add(Reach reach);
  Reach Take();

 private:
  void Divide();

  /// The streets divided so far, and then those of each facility added since.
  std::vector<Reach> held_ = std::vector<Reach>(1);
  std::size_t added_count_ = 0;
};

/// The stretches of each facility.
std::vector<Reach> ByFacility(Reach reach, std::size_t facility_count);

}  // namespace trellion::service_area
