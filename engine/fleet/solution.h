#pragma once

#include "engine/fleet/scheduler.h"

namespace trellion::engine::fleet {

/// One vehicle's stops, which break nothing, with bounds that rule out most insertions at a glance.
struct Tour {
  /// The leg before a stop, or before the end. Its times ignore breaks, so they never rule out too much.
  struct Gap {
    Place from;
    Place to;
    double earliest_departure;
    double latest_arrival;
    double price;
  };

  Stops stops;
  double price = 0;
  std::vector<Gap> gaps;
  std::size_t order_count = 0;
  Quantities from_depot;
};

/// Routes for some of the orders. A pair is wholly in or wholly out, and its pickup stands for it as a *request*.
class Solution {
 public:
  static constexpr std::size_t kUnserved = std::numeric_limits<std::size_t>::max();

  explicit Solution(const Model& model);

  const std::vector<Tour>& Tours() const { return tours_; }
  std::size_t VehicleOf(Stop order) const { return vehicles_[order]; }

  /// The orders that leave the tour become unserved.
  void SetTour(std::size_t vehicle, std::span<const Stop> stops, double price);

  std::size_t Served() const { return served_; }
  double Price() const;

  /// Starts a trial: from now on each tour is remembered before it first changes.
  void Mark();
  /// Goes back to the last mark.
  void Undo();

 private:
  struct Former {
    std::size_t vehicle = 0;
    Stops stops;
    double price = 0;
  };

  void Install(std::size_t vehicle, std::span<const Stop> stops, double price);
  void FindGaps(const Vehicle& vehicle, Tour& tour) const;

  const Model* model_;
  std::vector<Tour> tours_;
  std::vector<std::size_t> vehicles_;
  std::size_t served_ = 0;
  std::vector<Former> formers_;  ///< Only the first `changed_` count; the rest keep their memory.
  std::size_t changed_ = 0;
};

}  // namespace trellion::engine::fleet
