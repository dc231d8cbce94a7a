#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/fleet/fleet.h"
#include "host/analysis/solvers/sites.h"
#include "host/analysis/solvers/solved_route.h"

namespace trellion {

/// The input classes of a vehicle routing analysis, read and checked. Durations and distances stay in the units of the
/// fields; windows are as the rows state them, so perhaps in local time and perhaps without a day.
struct FleetRows {
  using Quantities = engine::fleet::Quantities;

  struct Place {
    NetworkLocation location;
    TimeWindow window;
  };

  struct Order : Place {
    double duration = 0;
    double max_lateness = 0;
    Quantities delivery;
    Quantities pickup;
    StringArray specialties;
    AssignmentRule rule = AssignmentRule::AnyRoute;
    String route_name;
  };

  struct Break {
    ObjectId id = 0;
    TimeWindow window;
    double max_lateness = 0;
    double duration = 0;
  };

  struct Renewal {
    std::size_t depot = 0;
    double duration = 0;
  };

  struct Zone {
    Shape area;  ///< In the network's spatial reference.
    bool is_strict = true;
  };

  struct Route {
    ObjectId id = 0;
    String name;
    std::optional<std::size_t> from_depot;
    std::optional<std::size_t> to_depot;
    TimeWindow leaving;
    StringArray specialties;
    /// Its limits, rates and depot durations. The rest is filled in when the problem is put together.
    engine::fleet::Vehicle vehicle;
    std::vector<Break> breaks;
    std::vector<Renewal> renewals;
    std::vector<Zone> zones;
    std::optional<Coordinate> seed;
  };

  Sites order_sites;
  std::vector<Order> orders;  ///< Parallel to `order_sites`.
  Sites depot_sites;
  std::vector<Place> depots;  ///< Parallel to `depot_sites`.
  std::vector<Route> routes;
  std::vector<engine::fleet::OrderPair> pairs;  ///< By the indexes of `orders`.
};

/// An order or depot that cannot be used is marked and warned of. A fault in any other class fails, naming the row.
HRESULT ReadFleetRows(const SolveRequest& request, const VehicleRoutingSettings& settings, const SolveNetwork& network,
                      FleetRows* rows);

}  // namespace trellion
