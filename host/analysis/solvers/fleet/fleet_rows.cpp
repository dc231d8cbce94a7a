/*
 * Reads the input classes of a vehicle routing analysis into `FleetRows`, checks their values and
 * resolves names into indexes. For each row a `RowValues` fetches the fields and keeps the first
 * complaint, while `NameIndex` turns the names of depots, orders and routes into positions. What a
 * complaint leads to depends on the class: a depot or order is marked unusable and reading goes
 * on, whereas a bad row of another class ends it with a failure.
 */
#include "host/analysis/solvers/fleet/fleet_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "host/api/solvers.h"
#include "platform/format.h"

namespace trellion {
namespace {

using engine::kUnreachable;
namespace named = analysis_class;

/// Reads one row's fields by name, and remembers the first thing that is wrong with them.
class RowValues {
 public:
  explicit RowValues(const IRow& row) : row_(row) {}

  ObjectId Id() const { return row_.Id(); }
  String Text(StringView field) const { return String(Trim(Value(field).ToText())); }
  StringArray Words(StringView field) const { return DelimitedList(Text(field), u' '); }

  /// Not negative.
  double Amount(StringView field, double if_null) {
    // A refused amount is returned all the same. Readers carry on, and the complaint is looked at
    // once the row is done.
    const double amount = Value(field).ToDouble().value_or(if_null);
    Require(amount >= 0, field, u"must not be negative");
    return amount;
  }

  std::int32_t Code(StringView field, std::int32_t if_null, std::int32_t last) {
    const std::int32_t code = Value(field).ToInt32().value_or(if_null);
    Require(code >= 0 && code <= last, field, Format(u"must be from 0 to %d", last));
    return code;
  }

  FleetRows::Quantities Quantities(StringView field, std::int32_t most) {
    FleetRows::Quantities quantities;
    for (const String& word : Words(field)) {
      // A word that is no number becomes -1 and so fails the same check as a negative one: in "5 x
      // 3" the second word raises the complaint.
      quantities.push_back(ParseDouble(word).value_or(-1));
      Require(quantities.back() >= 0, field, u"must be numbers that are not negative, with blanks between them");
    }
    Require(std::ssize(quantities) <= most, field, Format(u"has more numbers than the capacity count, %d", most));
    return quantities;
  }

  TimeWindow Window(StringView start = u"TimeWindowStart", StringView end = u"TimeWindowEnd") {
    const TimeWindow window{Value(start).ToDate(), Value(end).ToDate()};
    // Times are compared only if both have a real day. Without days, 22:00 to 02:00 is a window
    // past midnight and must not be refused.
    const bool comparable = window.start && window.end && HasRealDay(*window.start) && HasRealDay(*window.end);
    Require(!comparable || *window.start <= *window.end, end, Concat(u"lies before ", start));
    return window;
  }

  NetworkLocation Location() const { return LocationColumns::In(row_.Fields()).Read(row_).value_or(NetworkLocation{}); }

  /// Empty when there is none.
  Shape ShapeIn(ISpatialReference* reference) {
    ComPtr<IGeometry> geometry;
    Require(SUCCEEDED(ProjectGeometry(row_.Geometry().Get(), reference, &geometry)), u"Shape", u"cannot be projected");
    return geometry ? geometry->Coordinates() : Shape();
  }

  void Require(bool condition, StringView field, StringView complaint) {
    // Later complaints are dropped, so the order in which a reader asks for its fields decides
    // which one is shown.
    if (!condition && complaint_.empty()) complaint_ = Concat(field, u" ", complaint);
  }
  /// Empty when all is well.
  String Complaint(StringView class_name) const {
    return complaint_.empty() ? String() : Format(u"Row %d of %s: %s.", Id(), class_name, complaint_);
  }
  /// The same, going on from the row's name as `Placement::fault` does.
  String Fault() const { return complaint_.empty() ? String() : Concat(u"cannot be used, as its ", complaint_); }

 private:
  const Variant& Value(StringView field) const { return row_.Value(row_.Fields().Find(field)); }

  const IRow& row_;
  String complaint_;
};

/// The rows of a class by their names.
class NameIndex {
 public:
  explicit NameIndex(StringView class_name) : class_name_(class_name) {}

  /// False when the name is there already.
  bool Add(const String& name, std::size_t index) {
    // A name that comes twice keeps its entry but loses its index, so it finds neither row. If
    // rows 0 and 4 are both called Main, a field naming Main raises a complaint instead of
    // silently getting row 0.
    const auto [entry, is_new] = indexes_.try_emplace(String(Trim(name)), index);
    if (!is_new) entry->second.reset();
    return is_new;
  }

  /// The row that a field names; nothing, and a complaint, unless there is just one.
  std::optional<std::size_t> Find(RowValues& row, StringView field) const {
    const auto entry = indexes_.find(row.Text(field));
    const std::optional<std::size_t> index = entry == indexes_.end() ? std::nullopt : entry->second;
    row.Require(index.has_value(), field,
                Format(u"is \"%s\", which must be the name of one row of %s", row.Text(field), class_name_));
    return index;
  }

 private:
  StringView class_name_;
  std::map<String, std::optional<std::size_t>, LessIgnoringCase> indexes_;
};

class FleetReader {
 public:
  FleetReader(const SolveRequest& request, const VehicleRoutingSettings& settings, const SolveNetwork& network,
              FleetRows& rows)
      : request_(request), settings_(settings), network_(network), rows_(rows) {}

  // Depots come before routes, and routes before the classes that name them. Pairs name orders and
  // so follow those. The list of routes is complete before `RouteOf` hands out pointers into it.
  HRESULT Read() {
    RETURN_IF_FAILED(ReadSites(named::kDepots, rows_.depot_sites, &FleetReader::ReadDepot));
    RETURN_IF_FAILED(rows_.depot_sites.Check(request_, 1));
    RETURN_IF_FAILED(rows_.depot_sites.Store());
    RETURN_IF_FAILED(ReadClass(named::kRoutes, &FleetReader::ReadRoute));
    if (rows_.routes.empty())
      return Failure(solve_error::kTooFewLocations, u"Routes has no rows. Add one for each vehicle.");
    RETURN_IF_FAILED(ReadSites(named::kOrders, rows_.order_sites, &FleetReader::ReadOrder));
    RETURN_IF_FAILED(rows_.order_sites.Check(request_, 1));
    RETURN_IF_FAILED(ReadClass(named::kBreaks, &FleetReader::ReadBreak));
    RETURN_IF_FAILED(ReadClass(named::kRouteRenewals, &FleetReader::ReadRenewal));
    RETURN_IF_FAILED(ReadClass(named::kRouteZones, &FleetReader::ReadZone));
    RETURN_IF_FAILED(ReadClass(named::kRouteSeedPoints, &FleetReader::ReadSeedPoint));
    return ReadClass(named::kOrderPairs, &FleetReader::ReadPair);
  }

 private:
  // A fault is stored with its site, so one bad depot or order leaves the others usable. The
  // reader still adds an entry to `rows_`, which keeps positions there equal to those among the
  // sites.
  HRESULT ReadSites(StringView class_name, Sites& sites, void (FleetReader::*read)(RowValues&, Site&)) {
    return sites.Read(request_, network_, class_name, [&](const IRow& row, Site& site) {
      RowValues values(row);
      (this->*read)(values, site);
      if (const String fault = values.Fault(); !fault.empty()) {
        site.status = LocationStatus::InvalidValues;
        site.fault = fault;
      }
    });
  }

  HRESULT ReadClass(StringView class_name, void (FleetReader::*read)(RowValues&)) {
    ComPtr<ITable> table;
    RETURN_IF_FAILED(request_.context.OpenClass(class_name, &table));
    return ForEachRow(*table, {}, [&](const IRow& row) {
      RowValues values(row);
      (this->*read)(values);
      const String complaint = values.Complaint(class_name);
      return complaint.empty() ? S_OK : Failure(solve_error::kInconsistentInputs, complaint);
    });
  }

  void ReadDepot(RowValues& row, Site& site) {
    depots_.Add(site.name, rows_.depots.size());
    rows_.depots.push_back({row.Location(), row.Window()});
  }

  void ReadOrder(RowValues& row, Site& site) {
    orders_.Add(site.name, rows_.orders.size());
    constexpr auto kAnyRoute = static_cast<std::int32_t>(AssignmentRule::AnyRoute);
    constexpr auto kKeepRoute = static_cast<std::int32_t>(AssignmentRule::KeepRoute);
    // A braced list is evaluated from left to right, so complaints arise in the order written
    // here. A null `MaxLateness` sets no limit.
    rows_.orders.push_back({{row.Location(), row.Window()},
                            row.Amount(u"VisitDuration", 0),
                            row.Amount(u"MaxLateness", kUnreachable),
                            row.Quantities(u"DeliveryQuantities", settings_.capacity_count),
                            row.Quantities(u"PickupQuantities", settings_.capacity_count),
                            row.Words(u"SpecialtyNames"),
                            static_cast<AssignmentRule>(row.Code(u"AssignmentRule", kAnyRoute, kKeepRoute)),
                            row.Text(u"RouteName")});
    // Called for its complaint alone: an order that keeps its route must name an existing one,
    // while under other rules the name goes unchecked.
    if (rows_.orders.back().rule == AssignmentRule::KeepRoute) routes_.Find(row, u"RouteName");
  }

  // An unusable depot is still returned, but its complaint makes `ReadClass` fail, so planning
  // never starts with it.
  std::optional<std::size_t> FindDepot(RowValues& row, StringView field) const {
    const std::optional<std::size_t> depot = depots_.Find(row, field);
    row.Require(!depot || rows_.depot_sites[*depot].IsUsable(), field, u"names a depot that cannot be used");
    return depot;
  }

  void ReadRoute(RowValues& row) {
    FleetRows::Route route{.id = row.Id(), .name = row.Text(u"Name")};
    // An empty name is refused before it enters the index. The size is the route's position, as
    // the route is appended at the end.
    row.Require(!route.name.empty() && routes_.Add(route.name, rows_.routes.size()), u"Name",
                u"must be given, and differ from the other routes'");
    // An empty field means no depot at this end and is allowed; a name that is not found is a
    // complaint.
    if (!row.Text(u"FromDepot").empty()) route.from_depot = FindDepot(row, u"FromDepot");
    if (!row.Text(u"ToDepot").empty()) route.to_depot = FindDepot(row, u"ToDepot");
    // `ProblemMaker` takes the route's time zone from one of its depots and relies on there being
    // one.
    row.Require(route.from_depot || route.to_depot, u"FromDepot", u"or ToDepot must name a depot");
    route.leaving = row.Window(u"LeaveNotBefore", u"LeaveNotAfter");
    route.specialties = row.Words(u"SpecialtyNames");

    engine::fleet::Vehicle& vehicle = route.vehicle;
    vehicle.start.duration = route.from_depot ? row.Amount(u"LoadingDuration", 0) : 0;
    vehicle.end.duration = route.to_depot ? row.Amount(u"UnloadingDuration", 0) : 0;
    vehicle.capacity = row.Quantities(u"Capacities", settings_.capacity_count);
    // No capacities means no limit, entered once for each capacity counted. A negative count would
    // become a huge size in the cast, hence the floor at 0.
    if (vehicle.capacity.empty())
      vehicle.capacity.assign(static_cast<std::size_t>(std::max(settings_.capacity_count, 0)), kUnreachable);
    // As both default and upper bound, this makes `Code` refuse only negative counts, and a null
    // count is in effect unlimited.
    constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();
    vehicle.max_orders = static_cast<std::size_t>(row.Code(u"MaxOrderCount", kNoLimit, kNoLimit));
    vehicle.max_duration = row.Amount(u"MaxDuration", kUnreachable);
    vehicle.max_distance = row.Amount(u"MaxDistance", kUnreachable);
    vehicle.use_cost = row.Amount(u"UseCost", 0);
    vehicle.time_rate = row.Amount(u"TimeRate", 1);
    vehicle.distance_rate = row.Amount(u"DistanceRate", 0);
    rows_.routes.push_back(std::move(route));
  }

  /// The route that a row belongs to; null, with a complaint, when there is none.
  FleetRows::Route* RouteOf(RowValues& row) {
    // The pointer leads into `rows_.routes` and holds only until that list grows, which it no
    // longer does once the routes are read.
    const std::optional<std::size_t> index = routes_.Find(row, u"RouteName");
    return index ? &rows_.routes[*index] : nullptr;
  }

  void ReadBreak(RowValues& row) {
    if (FleetRows::Route* route = RouteOf(row))
      route->breaks.push_back(
          {row.Id(), row.Window(), row.Amount(u"MaxLateness", kUnreachable), row.Amount(u"VisitDuration", 0)});
  }

  void ReadRenewal(RowValues& row) {
    FleetRows::Route* route = RouteOf(row);
    const std::optional<std::size_t> depot = FindDepot(row, u"DepotName");
    if (route && depot) route->renewals.push_back({*depot, row.Amount(u"VisitDuration", 0)});
  }

  // A null `IsStrict` counts as 1, so a zone is binding unless its row says otherwise.
  void ReadZone(RowValues& row) {
    Shape area = row.ShapeIn(network_.SpatialReference());
    row.Require(!area.IsEmpty(), u"Shape", u"is empty");
    if (FleetRows::Route* route = RouteOf(row))
      route->zones.push_back({std::move(area), row.Code(u"IsStrict", 1, 1) == 1});
  }

  void ReadSeedPoint(RowValues& row) {
    FleetRows::Route* route = RouteOf(row);
    if (!route) return;
    route->vehicle.clustered = true;
    // With type 1 the route is clustered but its `seed` stays empty. A null type counts as 0,
    // which takes the row's own point.
    if (const bool chosen_by_solver = row.Code(u"SeedPointType", 0, 1) == 1; chosen_by_solver) return;
    const Shape point = row.ShapeIn(network_.SpatialReference());
    row.Require(!point.IsEmpty(), u"Shape", u"is empty");
    // `Require` only notes the complaint and does not return, so `front` needs a guard of its own.
    if (!point.IsEmpty()) route->seed = point.points.front();
  }

  void ReadPair(RowValues& row) {
    const std::optional<std::size_t> pickup = orders_.Find(row, u"PickupOrder"),
                                     delivery = orders_.Find(row, u"DeliveryOrder");
    if (!pickup || !delivery) return;
    // Pickups and deliveries share one set, so an order can be in one pair only, whichever its
    // part. Pairing order 3 with itself fails at the second insert. `AddOrders` in `ProblemMaker`
    // depends on this.
    row.Require(paired_.insert(*pickup).second, u"PickupOrder", u"is in another pair");
    row.Require(paired_.insert(*delivery).second, u"DeliveryOrder", u"is in another pair, or is the pickup itself");
    rows_.pairs.push_back({*pickup, *delivery, row.Amount(u"MaxRideTime", kUnreachable)});
  }

  const SolveRequest& request_;
  const VehicleRoutingSettings& settings_;
  const SolveNetwork& network_;
  FleetRows& rows_;
  NameIndex depots_{named::kDepots};
  NameIndex orders_{named::kOrders};
  NameIndex routes_{named::kRoutes};
  std::set<std::size_t> paired_;
};

}  // namespace

// Appends to the lists in `rows`, which should come in empty and may be left partly filled after a
// failure.
HRESULT ReadFleetRows(const SolveRequest& request, const VehicleRoutingSettings& settings, const SolveNetwork& network,
                      FleetRows* rows) {
  return FleetReader(request, settings, network, *rows).Read();
}

}  // namespace trellion
