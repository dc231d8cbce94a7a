#pragma once

#include "host/analysis/solvers/fleet/fleet_problem.h"

namespace trellion {

/// A planned visit as the route solver drove it. Its figures are in the units of the fields.
struct DrivenVisit {
  engine::fleet::Visit planned;
  const Site* site = nullptr;  ///< The order or depot; null for a break.
  double duration = 0;
  double travel_time = 0;
  double distance = 0;
  double wait = 0;
  double lateness = 0;
  double cumulative_time = 0;
  double cumulative_distance = 0;
  std::optional<Moment> arrival = {};
  std::optional<Moment> departure = {};
  std::optional<CurbApproach> arrival_curb = {};
  std::optional<CurbApproach> departure_curb = {};
};

struct DrivenRoute {
  std::vector<DrivenVisit> visits;  ///< Empty for a vehicle that stays at home.
  Shape line;
};

struct DrivenPlan {
  std::vector<DrivenRoute> routes;  ///< One for each vehicle.
  /// A solved route analysis in memory, under the same settings and barriers, whose stops are the planned visits.
  ComPtr<INetworkContext> route_context;
};

/// Has the route solver drive a plan in which some vehicle leaves home.
HRESULT DrivePlan(const SolveRequest& request, LineShapeCode line_shape, const engine::SearchSpace& space,
                  const FleetRows& rows, const FleetProblem& problem, const engine::fleet::Plan& plan,
                  DrivenPlan* driven);

}  // namespace trellion
