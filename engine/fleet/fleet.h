#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/search/cancel.h"
#include "engine/search/travel_rules.h"

/// Vehicle routing. All times and durations are in one unit, and so are all distances.
namespace trellion::engine::fleet {

/// What can keep an order off a route. Sets of them are sums.
enum Constraint : std::uint32_t {
  kOrderCount = 1,
  kCapacity = 2,
  kDuration = 4,
  kDistance = 8,
  kTimeWindow = 16,
  kSpecialty = 32,
  kZone = 64,
  kRideTime = 128,
  kBreakWindow = 256,
  kNoWay = 512,
  kKeptRoute = 1024,
  kNoVehicle = 2048,
};
using Constraints = std::uint32_t;

/// An index into the travel tables. A route from or to `kNowhere` begins or ends at an order.
using Place = std::uint32_t;
inline constexpr Place kNowhere = std::numeric_limits<Place>::max();

using Quantities = std::vector<double>;  ///< One for each dimension; those missing are zero.

struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
};

/// When something may begin. Who comes early waits.
struct Window {
  double opens = -kUnreachable;
  double closes = kUnreachable;
  double max_lateness = 0;

  double Deadline() const { return closes + max_lateness; }
  bool operator==(const Window&) const = default;
};

/// Time spent at a place.
struct Call {
  Place place = kNowhere;
  Window window = {};
  double duration = 0;

  bool operator==(const Call&) const = default;
};

/// Deliveries come from the last depot before the order, and pickups go to the first one after it.
struct Order {
  Call call;
  Quantities delivery = {};
  Quantities pickup = {};
  Point position = {};  ///< For clustering, and as the scale of `Vehicle::strays`.
};

/// Two orders on one route, the pickup first. What the one picks up and the other delivers passes through no depot.
/// An order is in at most one pair.
struct OrderPair {
  std::size_t pickup = 0;
  std::size_t delivery = 0;
  double max_ride_time = kUnreachable;  ///< From leaving the one to beginning the other.
};

/// Taken, on the road or at a stop but never during a visit, if the route is under way when its window closes (or
/// opens, if it never closes). One that fits into a wait is taken there, and one that may be late gives way to a
/// visit that it would make too late.
struct Break {
  Window window;
  double duration = 0;

  /// A route that is under way at this time owes the break.
  double DueTime() const { return window.closes < kUnreachable ? window.closes : window.opens; }
  bool operator==(const Break&) const = default;
};

struct Vehicle {
  Call start;  ///< Its window says when the route may begin, and its duration is the loading.
  Call end;
  Quantities capacity = {};
  std::size_t max_orders = std::numeric_limits<std::size_t>::max();
  double max_duration = kUnreachable;
  double max_distance = kUnreachable;

  double use_cost = 0;
  double time_rate = 1;
  double distance_rate = 0;

  std::vector<Break> breaks = {};   ///< In the order of their windows.
  std::vector<Call> renewals = {};  ///< Where it may unload and reload on the way, as often as it likes.

  /// By order, or empty for none: why this vehicle may not serve it, and how far it lies outside the area that the
  /// vehicle should keep to, in the units of the positions.
  std::vector<Constraints> bars = {};
  std::vector<double> strays = {};

  /// Keeps its orders near `seed`, or without one near each other.
  bool clustered = false;
  std::optional<Point> seed = {};

  bool operator==(const Vehicle&) const = default;
};

struct Problem {
  /// The tables are square, row after row, with `kUnreachable` where there is no way.
  std::size_t place_count = 0;
  std::vector<double> times;
  std::vector<double> distances;

  std::vector<Order> orders;
  std::vector<OrderPair> pairs;
  std::vector<Vehicle> vehicles;

  /// What a unit of lateness, and of a pair's ride beyond the direct one, counts for in units of driving time.
  double lateness_factor = 1;
  double excess_ride_factor = 1;
  /// The share of the usual search that is spent on it.
  double effort = 1;
};

struct Visit {
  enum class Kind { Start, Order, Break, Renewal, End };

  Kind kind = Kind::Start;
  std::size_t index = 0;  ///< Of the order, or among the vehicle's breaks or renewals.
  /// Since the visit before. A break on the road takes its share of the leg.
  double travel_time = 0;
  double distance = 0;
  double arrival = 0;
  double wait = 0;
  double lateness = 0;
  double departure = 0;
  /// At the start, a renewal or the end.
  Quantities loaded = {};
  Quantities unloaded = {};
};

struct Route {
  std::vector<Visit> visits;  ///< From the start to the end; empty for a vehicle that stays at home.
  double cost = 0;            ///< By the vehicle's three rates, without penalties.
};

struct UnservedOrder {
  std::size_t order = 0;
  Constraints constraints = 0;  ///< Those that stopped it on some route; never none.
};

struct Plan {
  std::vector<Route> routes;  ///< One for each vehicle.
  std::vector<UnservedOrder> unserved;
};

/// Serves as many orders as it can, and then as cheaply as it can, by a bounded and repeatable search on several cores.
/// A route with no earliest start begins at time 0 or later. Throws `Cancelled`.
Plan PlanRoutes(const Problem& problem, const CancelCheck& cancelled = {});

}  // namespace trellion::engine::fleet
