#pragma once

#include "engine/search/search_space.h"
#include "host/analysis/solvers/fleet/fleet_rows.h"

namespace trellion {

/// Converts between the planner's figures, which are in the units of the fields, and the network's totals and dates.
struct FleetScales {
  /// The impedance must be a time. The distance attribute is the first accumulated one that is a distance, if any.
  static HRESULT Of(const SolveNetwork& network, const VehicleRoutingSettings& settings, FleetScales* scales);

  double Time(const engine::Totals& totals) const { return totals.empty() ? 0 : totals.front() * time_per_impedance; }
  double Distance(const engine::Totals& totals) const {
    return distance_cost && !totals.empty() ? totals[*distance_cost] * distance_per_amount : 0;
  }
  double TimeAt(Date utc) const {
    return static_cast<double>(ToUnixMilliseconds(utc) - ToUnixMilliseconds(epoch)) / milliseconds_per_time;
  }
  Date UtcAt(double time) const { return AddMinutes(epoch, time * milliseconds_per_time / 60'000); }

  double time_per_impedance = 1;
  double milliseconds_per_time = 1;
  std::optional<std::size_t> distance_cost;  ///< Among the totals.
  double distance_per_amount = 1;
  Date epoch;  ///< In UTC: the planner's time 0.
};

/// What the planner is asked, and how its answer relates to the rows.
struct FleetProblem {
  engine::fleet::Problem problem;
  FleetScales scales;
  /// For each of the problem's orders, its index among the rows.
  std::vector<std::size_t> order_rows;
  /// For each vehicle, the rows of its breaks.
  std::vector<std::vector<ObjectId>> break_rows;
};

/// Leaves out the orders that are unusable or excluded, and their partners. Throws `engine::Cancelled`.
HRESULT MakeFleetProblem(const FleetRows& rows, const VehicleRoutingSettings& settings, const SolveNetwork& network,
                         const engine::SearchSpace& space, const engine::CancelCheck& cancelled, FleetProblem* problem);

}  // namespace trellion
