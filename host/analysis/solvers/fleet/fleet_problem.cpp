/*
 * Turns the rows of a fleet analysis into the planner's problem: orders, vehicles, and tables of
 * travel between their places. The scales and the time origin are fixed first, since windows are
 * counted from that origin in those scales. Orders are added before vehicles, because a vehicle's
 * bars and strays follow the sequence of `order_rows`. Both steps collect places through
 * `PlaceOf`, so the travel tables come last, when that list is complete.
 */
#include "host/analysis/solvers/fleet/fleet_problem.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/search/matrix.h"
#include "host/api/solvers.h"
#include "platform/format.h"

namespace trellion {
namespace {

namespace fleet = engine::fleet;
using engine::kUnreachable;

class ProblemMaker {
 public:
  ProblemMaker(const FleetRows& rows, const VehicleRoutingSettings& settings, const SolveNetwork& network,
               FleetProblem& made)
      : rows_(rows), settings_(settings), network_(network), made_(made), problem_(made.problem) {}

  // Both checks come before anything is added to the problem. The distance check needs the scales,
  // which tell whether there is a distance attribute.
  HRESULT Make(const engine::SearchSpace& space, const engine::CancelCheck& cancelled) {
    RETURN_IF_FAILED(FleetScales::Of(network_, settings_, &made_.scales));
    RETURN_IF_FAILED(CheckDistancesAreKnown());
    SetOrigins();
    problem_.lateness_factor = settings_.time_window_factor;
    problem_.excess_ride_factor = settings_.excess_transit_factor;
    AddOrders();
    for (const FleetRows::Route& route : rows_.routes) AddVehicle(route);
    Tabulate(space, cancelled);
    return S_OK;
  }

 private:
  HRESULT CheckDistancesAreKnown() const {
    for (const FleetRows::Route& route : rows_.routes) {
      // A route with a distance rate of 0 and no maximum passes even without a distance attribute;
      // `Tabulate` then fills its distances with zeros.
      if (made_.scales.distance_cost ||
          (route.vehicle.distance_rate == 0 && route.vehicle.max_distance == kUnreachable))
        continue;
      return Failure(solve_error::kInvalidInput,
                     Format(u"The route \"%s\" has a DistanceRate or a MaxDistance, which need a distance attribute.",
                            route.name));
    }
    return S_OK;
  }

  /// Chooses the day of the times without one, the time from which all are counted, and the scale of longitudes.
  void SetOrigins() {
    const Site& depot = rows_.depot_sites[rows_.depot_sites.Usable().front()];
    day_ = StartOfDay(HasRealDay(settings_.default_date) ? settings_.default_date
                                                         : network_.Zones().ToLocal(UtcNow(), depot.location));
    // `day_` must be set by now, as `EarliestTime` puts times without a day on it. If the earliest
    // time is 07:30, the epoch is the midnight before, and 07:30 becomes 450 when the fields are
    // in minutes.
    made_.scales.epoch = ToUtc(StartOfDay(EarliestTime().value_or(day_)), depot);

    const ISpatialReference* reference = network_.SpatialReference();
    // A degree of longitude shrinks with the cosine of the latitude. At 60 degrees that is 0.5, so
    // two degrees east count like one degree north; projected coordinates keep the scale 1.
    if (reference && reference->IsGeographic()) x_scale_ = std::cos(depot.point.y * reference->RadiansPerUnit());
  }

  /// The earliest local time of the problem, on the day it falls on. Counting from the midnight before it, rather than
  /// from the default day or today, keeps the planner's figures the same whatever the date.
  std::optional<Date> EarliestTime() const {
    std::optional<Date> first;
    const auto include = [&](const TimeWindow& stated, Date day) {
      for (const std::optional<Date>& bound : StatedBounds(stated, day))
        if (bound && (!first || *bound < *first)) first = bound;
    };
    for (const FleetRows::Order& order : rows_.orders) include(order.window, day_);
    for (const FleetRows::Route& route : rows_.routes) {
      include(route.leaving, day_);
      const Date day = DayOf(route);
      for (const std::optional<std::size_t>& depot : {route.from_depot, route.to_depot})
        if (depot) include(rows_.depots[*depot].window, day);
      for (const FleetRows::Renewal& renewal : route.renewals) include(rows_.depots[renewal.depot].window, day);
      for (const FleetRows::Break& rest : route.breaks) include(rest.window, day);
    }
    return first;
  }

  /// The day of a route's depots and breaks where they state no day.
  Date DayOf(const FleetRows::Route& route) const {
    // If a route may leave from a time two days after `day_`, its break at 12:00 falls on that
    // later day too.
    return StartOfDay(OnRealDay(route.leaving.start.value_or(day_), day_));
  }

  Date ToUtc(Date stated, const Site& site) const {
    return network_.Settings().time.fields_are_utc ? stated : network_.Zones().ToUtc(stated, site.location);
  }

  fleet::Point Position(const Coordinate& point) const { return {point.x * x_scale_, point.y}; }

  /// The local times at which a window opens and closes, on `day` where they state none.
  std::array<std::optional<Date>, 2> StatedBounds(const TimeWindow& stated, Date day) const {
    const Date start = OnRealDay(stated.start.value_or(day), day);
    std::array<std::optional<Date>, 2> bounds;
    if (stated.start) bounds[0] = start;
    if (stated.end) {
      const Date end = OnRealDay(*stated.end, start);
      // An end without a day is first put on the day of the start, and moved to the next if it
      // then lies before it: 22:00 to 02:00 lasts four hours. An end with a real day is kept as
      // stated.
      const bool past_midnight = stated.start && end < start && !HasRealDay(*stated.end);
      bounds[1] = past_midnight ? AddMinutes(end, kMinutesPerDay) : end;
    }
    return bounds;
  }

  fleet::Window WindowAt(const TimeWindow& stated, const Site& site, Date day, double max_lateness = 0) const {
    fleet::Window window{.max_lateness = max_lateness};
    const auto [opens, closes] = StatedBounds(stated, day);
    if (opens) window.opens = made_.scales.TimeAt(ToUtc(*opens, site));
    if (closes) window.closes = made_.scales.TimeAt(ToUtc(*closes, site));
    return window;
  }

  fleet::Place PlaceOf(const Site& site) {
    // The key is the site's address, so sites must not move while the problem is made. The size is
    // read before the location is appended and is thus its index: the third distinct site gets
    // place 2.
    const auto [entry, is_new] = place_of_site_.try_emplace(&site, static_cast<fleet::Place>(places_.size()));
    if (is_new) places_.push_back(site.location);
    return entry->second;
  }

  // Wanted orders get consecutive indexes, which differ from their rows once one is left out. If
  // row 1 of rows 0 to 2 is excluded, row 2 becomes order 1 and `order_rows` holds 0 and 2.
  void AddOrders() {
    std::vector<bool> wanted;
    for (std::size_t row = 0; row < rows_.orders.size(); ++row)
      wanted.push_back(rows_.order_sites[row].IsUsable() && rows_.orders[row].rule != AssignmentRule::Excluded);
    // An unwanted partner takes the other order out with it. One pass is enough because `ReadPair`
    // admits an order to one pair at most.
    for (const fleet::OrderPair& pair : rows_.pairs)
      wanted[pair.pickup] = wanted[pair.delivery] = wanted[pair.pickup] && wanted[pair.delivery];

    // Rows that are left out keep a meaningless 0 here. The pairs below never read it, since a
    // pickup is now wanted exactly when its delivery is.
    std::vector<std::size_t> index_of_row(wanted.size());
    for (std::size_t row = 0; row < wanted.size(); ++row) {
      if (!wanted[row]) continue;
      const FleetRows::Order& order = rows_.orders[row];
      const Site& site = rows_.order_sites[row];
      index_of_row[row] = problem_.orders.size();
      made_.order_rows.push_back(row);
      problem_.orders.push_back(
          {{PlaceOf(site), WindowAt(order.window, site, day_, order.max_lateness), order.duration},
           order.delivery,
           order.pickup,
           Position(site.point)});
    }
    for (const fleet::OrderPair& pair : rows_.pairs)
      if (wanted[pair.pickup])
        problem_.pairs.push_back({index_of_row[pair.pickup], index_of_row[pair.delivery], pair.max_ride_time});
  }

  fleet::Call DepotCall(std::optional<std::size_t> depot, Date day, double duration) {
    if (!depot) return {};
    const Site& site = rows_.depot_sites[*depot];
    return {PlaceOf(site), WindowAt(rows_.depots[*depot].window, site, day), duration};
  }

  void AddVehicle(const FleetRows::Route& route) {
    // Gives the time zone of the leaving times and breaks. `ReadRoute` refuses a route with
    // neither depot, so one of the two is there.
    const Site& home = rows_.depot_sites[route.from_depot ? *route.from_depot : *route.to_depot];
    const Date day = DayOf(route);
    fleet::Vehicle vehicle = route.vehicle;
    vehicle.start = DepotCall(route.from_depot, day, vehicle.start.duration);
    vehicle.end = DepotCall(route.to_depot, day, vehicle.end.duration);
    const fleet::Window leaving = WindowAt(route.leaving, home, day_);
    // The vehicle must keep both its own leaving times and the depot's window. Leaving between
    // 07:00 and 09:00 from a depot open from 08:00 to 17:00 gives 08:00 to 09:00.
    vehicle.start.window = {std::max(leaving.opens, vehicle.start.window.opens),
                            std::min(leaving.closes, vehicle.start.window.closes)};

    for (const FleetRows::Renewal& renewal : route.renewals)
      vehicle.renewals.push_back(DepotCall(renewal.depot, day, renewal.duration));
    if (route.seed) vehicle.seed = Position(*route.seed);
    AddBreaks(route, home, day, vehicle);
    AddPreferences(route, vehicle);
    problem_.vehicles.push_back(std::move(vehicle));
  }

  void AddBreaks(const FleetRows::Route& route, const Site& home, Date day, fleet::Vehicle& vehicle) {
    std::vector<std::pair<fleet::Break, ObjectId>> breaks;
    for (const FleetRows::Break& rest : route.breaks)
      breaks.push_back({{WindowAt(rest.window, home, day, rest.max_lateness), rest.duration}, rest.id});
    // The ids are sorted along with the breaks, so that a planner's break index finds its row at
    // the same position in `break_rows`. Breaks due at the same time stay in row order.
    std::ranges::stable_sort(breaks, {}, [](const auto& each) { return each.first.DueTime(); });
    std::vector<ObjectId>& ids = made_.break_rows.emplace_back();
    for (const auto& [rest, id] : breaks) {
      vehicle.breaks.push_back(rest);
      ids.push_back(id);
    }
  }

  void AddPreferences(const FleetRows::Route& route, fleet::Vehicle& vehicle) const {
    // One strict zone makes all zones of the route binding: an order outside them is then barred,
    // where otherwise just its distance is noted in `strays`.
    const bool keeps_to_zones = std::ranges::any_of(route.zones, &FleetRows::Zone::is_strict);
    for (const std::size_t row : made_.order_rows) {
      const FleetRows::Order& order = rows_.orders[row];
      const double stray = Stray(route, rows_.order_sites[row].point);
      fleet::Constraints bars = 0;
      if (keeps_to_zones && stray > 0) bars |= fleet::kZone;
      if (order.rule == AssignmentRule::KeepRoute && !EqualsIgnoringCase(order.route_name, route.name))
        bars |= fleet::kKeptRoute;
      for (const String& specialty : order.specialties)
        if (std::ranges::count(route.specialties, specialty) == 0) bars |= fleet::kSpecialty;
      vehicle.bars.push_back(bars);
      if (!route.zones.empty() && !keeps_to_zones) vehicle.strays.push_back(stray);
    }
    if (std::ranges::count(vehicle.bars, 0U) == std::ssize(vehicle.bars)) vehicle.bars.clear();
  }

  /// How far a point lies outside all the zones of a route that has any.
  double Stray(const FleetRows::Route& route, const Coordinate& point) const {
    // A route without zones has no strays, so the result is 0. Otherwise the nearest zone counts:
    // 3 from one and 5 from another gives 3.
    double least = route.zones.empty() ? 0 : kUnreachable;
    for (const FleetRows::Zone& zone : route.zones) {
      if (Contains(zone.area, point)) return 0;
      const fleet::Point from = Position(point), to = Position(NearestOnLine(zone.area, point).point);
      least = std::min(least, std::hypot(from.x - to.x, from.y - to.y));
    }
    return least;
  }

  void Tabulate(const engine::SearchSpace& space, const engine::CancelCheck& cancelled) {
    engine::TravelTables tables = engine::TabulateTravel(space, places_, cancelled);
    const FleetScales& scales = made_.scales;
    problem_.place_count = places_.size();
    // `distance_cost` is never 0, the index of the impedance, so the two moves take different
    // totals. The zeros used without a distance attribute affect no rate or limit, as
    // `CheckDistancesAreKnown` has refused routes with either.
    problem_.distances = scales.distance_cost ? std::move(tables.totals[*scales.distance_cost])
                                              : std::vector<double>(tables.weights.size());
    problem_.times = std::move(tables.totals.front());
    for (double& time : problem_.times) time *= scales.time_per_impedance;
    for (double& distance : problem_.distances) distance *= scales.distance_per_amount;
  }

  const FleetRows& rows_;
  const VehicleRoutingSettings& settings_;
  const SolveNetwork& network_;
  FleetProblem& made_;
  fleet::Problem& problem_;
  Date day_;
  double x_scale_ = 1;
  std::vector<engine::Location> places_;
  std::map<const Site*, fleet::Place> place_of_site_;
};

}  // namespace

HRESULT FleetScales::Of(const SolveNetwork& network, const VehicleRoutingSettings& settings, FleetScales* scales) {
  const StringArray& attributes = network.CostAttributes();
  const auto units_of = [&](std::size_t cost) { return network.Definition().FindAttribute(attributes[cost])->units; };
  if (!IsTime(units_of(0)))
    return Failure(solve_error::kInvalidInput,
                   Format(u"Vehicle routing needs a time as its impedance, and %s is none.", attributes.front()));
  // With an impedance in minutes and fields in hours, this factor is 1/60 and the next 3,600,000,
  // so 90 minutes of travel become 1.5.
  scales->time_per_impedance = ConvertUnits(1, units_of(0), settings.time_units);
  scales->milliseconds_per_time = 1000 * ConvertUnits(1, settings.time_units, NetworkUnits::Seconds);
  for (std::size_t cost = 1; cost < attributes.size() && !scales->distance_cost; ++cost) {
    if (!IsDistance(units_of(cost))) continue;
    scales->distance_cost = cost;
    scales->distance_per_amount = ConvertUnits(1, units_of(cost), settings.distance_units);
  }
  return S_OK;
}

HRESULT MakeFleetProblem(const FleetRows& rows, const VehicleRoutingSettings& settings, const SolveNetwork& network,
                         const engine::SearchSpace& space, const engine::CancelCheck& cancelled,
                         FleetProblem* problem) {
  return ProblemMaker(rows, settings, network, *problem).Make(space, cancelled);
}

}  // namespace trellion
