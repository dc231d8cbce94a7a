#pragma once

#include <stop_token>

#include "engine/fleet/inserter.h"

namespace trellion::engine::fleet {

/// Ruin and recreate under simulated annealing: each step takes short strings of stops out of neighbouring routes and
/// puts their orders back one by one.
class Annealer {
 public:
  Annealer(const Model& model, std::uint64_t seed);

  /// The best solution met.
  Solution Run(const std::stop_token& stop);

 private:
  void Construct(const std::stop_token& stop);
  void Step(double temperature);

  void RemoveStrings();
  void RemoveString(Stop order, std::size_t longest);
  void RemoveRoute();
  void ExchangeVehicles();
  /// Takes out of a tour the orders marked as leaving, with their partners and the renewals that are no longer needed.
  void Evict(std::size_t vehicle);
  double DropIdleRenewals(const Vehicle& vehicle, double price);

  void Recreate();
  void SortRequests();
  Stop RequestOf(Stop order) const { return model_.Facts(order).is_second ? model_.Facts(order).partner : order; }
  std::size_t Work() const { return scheduler_.Work() + inserter_.Work(); }

  const Model& model_;
  const std::vector<Vehicle>& vehicles_;
  Random random_;
  Scheduler scheduler_;
  Inserter inserter_;
  Solution solution_;

  Stops servable_;  ///< The requests that some vehicle could serve alone.
  Stops requests_;  ///< Those being put back.
  /// By order: in how many steps it was left out. Steps may trade an order for one that has been easier to place.
  std::vector<double> absences_;
  std::vector<bool> leaving_;
  std::vector<std::size_t> ruined_;
  Stops kept_;
};

/// More orders served, and then a lower price.
bool IsBetter(const Solution& a, const Solution& b);

}  // namespace trellion::engine::fleet
