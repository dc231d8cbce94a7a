/*
 * Drives a finished plan on the network by solving an inner route analysis whose stops are the
 * planned visits, then reads back times, distances, curbs and lines. `Drive` lists the stops of
 * each vehicle, sets up the inner context, writes the stops as rows, solves, and pairs solved
 * visits with listed stops by position. For that pairing `stops_` is kept from the first step to
 * the last. A break taken on the road is preceded by a waypoint at the point the vehicle has
 * reached by then.
 */
#include "host/analysis/solvers/fleet/fleet_routes.h"

#include <algorithm>
#include <cmath>

#include "engine/graph/edge_shape.h"
#include "engine/search/itinerary.h"
#include "host/analysis/solvers/line_shapes.h"
#include "host/analysis/solvers/route_result.h"
#include "host/api/solvers.h"
#include "platform/activation.h"
#include "platform/format.h"

namespace trellion {
namespace {

namespace fleet = engine::fleet;
using Kind = fleet::Visit::Kind;

/// One row of the inner analysis's stops.
struct InnerStop {
  String name;
  StopKind kind = StopKind::Stop;
  fleet::Call call = {};
  NetworkLocation location = {};
  CurbApproach curb = CurbApproach::Either;
  std::optional<Coordinate> point = {};
  /// Null for a waypoint that only marks where on the road a break is taken.
  const fleet::Visit* planned = nullptr;
  const Site* site = nullptr;
};

HRESULT CopyClass(INetworkContext& from, INetworkContext& to, StringView class_name) {
  ComPtr<ITable> source;
  RETURN_IF_FAILED(from.OpenClass(class_name, &source));
  OutputRows copies;
  RETURN_IF_FAILED(copies.Replace(to, class_name));
  RETURN_IF_FAILED(ForEachRow(*source, {}, [&](const IRow& row) {
    for (std::int32_t field = 0; field < row.Fields().Count(); ++field)
      copies.Set(row.Fields()[field].name, row.Value(field));
    return copies.Insert();
  }));
  return copies.Flush();
}

// Serves for one `Drive`, as `stops_` is only appended to. The stops point into the plan and the
// sites; the sites must live even longer, since the driven visits point to them too.
class PlanDriver {
 public:
  PlanDriver(const SolveRequest& request, const engine::SearchSpace& space, const FleetRows& rows,
             const FleetProblem& problem)
      : request_(request), space_(space), search_(space), rows_(rows), problem_(problem), scales_(problem.scales) {}

  HRESULT Drive(const fleet::Plan& plan, LineShapeCode line_shape, DrivenPlan* driven) {
    for (std::size_t vehicle = 0; vehicle < plan.routes.size(); ++vehicle)
      stops_.push_back(ListStops(vehicle, plan.routes[vehicle]));
    RETURN_IF_FAILED(MakeContext(line_shape));
    RETURN_IF_FAILED(WriteStops());
    // Whatever there is to warn of, the outer solve has said.
    RETURN_IF_FAILED(context_->Solver()->Solve(*context_, nullptr, request_.cancel, nullptr));

    const ComPtr<ISolvedRoutes> solved = As<ISolvedRoutes>(context_->Result());
    const PackedRoutes& routes = solved->Routes();
    // Counts solved routes, which are fewer than the vehicles when some stay at home. If only
    // vehicles 0 and 2 have stops, solved route 1 belongs to vehicle 2.
    std::size_t next = 0;
    for (std::size_t vehicle = 0; vehicle < stops_.size(); ++vehicle) {
      DrivenRoute& result = driven->routes.emplace_back();
      if (stops_[vehicle].empty()) continue;
      // The name guards the pairing of route and vehicle. The number of visits must agree too,
      // because `ReadVisits` matches them to the stops by index.
      if (next == routes.Count() || routes.Outline(next).name != rows_.routes[vehicle].name ||
          routes.Outline(next).visits.size() != stops_[vehicle].size())
        return Failure(solve_error::kNoSolution,
                       Format(u"The route \"%s\" cannot be driven as it was planned.", rows_.routes[vehicle].name));
      const SolvedRoute route = routes.Route(next++);
      result = {ReadVisits(stops_[vehicle], route), RouteLine(solved->Network(), route, line_shape)};
    }
    driven->route_context = context_;
    return S_OK;
  }

 private:
  InnerStop StopAt(const Site& site, const FleetRows::Place& place, const fleet::Call& call,
                   const fleet::Visit& visit) const {
    return {site.Label(), StopKind::Stop, call, place.location, site.curb, site.point, &visit, &site};
  }

  /// Nothing for the start or end of a route that has no depot there.
  std::optional<InnerStop> StopFor(std::size_t vehicle_index, const fleet::Visit& visit) const {
    const FleetRows::Route& route = rows_.routes[vehicle_index];
    const fleet::Vehicle& vehicle = problem_.problem.vehicles[vehicle_index];
    const auto at_depot = [&](std::optional<std::size_t> depot, const fleet::Call& call) {
      return depot ? std::optional(StopAt(rows_.depot_sites[*depot], rows_.depots[*depot], call, visit)) : std::nullopt;
    };
    switch (visit.kind) {
      case Kind::Start:
        return at_depot(route.from_depot, vehicle.start);
      case Kind::End:
        return at_depot(route.to_depot, vehicle.end);
      case Kind::Renewal:
        return at_depot(route.renewals[visit.index].depot, vehicle.renewals[visit.index]);
      case Kind::Order: {
        // The planner numbers just the orders it was given, so the index goes through `order_rows`
        // to reach the row and its site.
        const std::size_t row = problem_.order_rows[visit.index];
        return StopAt(rows_.order_sites[row], rows_.orders[row], problem_.problem.orders[visit.index].call, visit);
      }
      case Kind::Break:
        break;
    }
    // Taken from the vehicle, whose breaks are sorted by due time. In `route.breaks`, which is in
    // row order, the same index could mean another break.
    const fleet::Break& rest = vehicle.breaks[visit.index];
    return InnerStop{.name = u"Break",
                     .kind = StopKind::Break,
                     .call = {fleet::kNowhere, rest.window, rest.duration},
                     .planned = &visit};
  }

  // Breaks are held back until the next place is known, since a waypoint on the road needs both
  // ends of the leg. Without an end depot, the last leg is taken to lead from the last site to
  // itself.
  std::vector<InnerStop> ListStops(std::size_t vehicle, const fleet::Route& route) {
    std::vector<InnerStop> stops;
    std::vector<InnerStop> breaks;  // Those of the leg being driven.
    const Site* last = nullptr;
    for (const fleet::Visit& visit : route.visits) {
      std::optional<InnerStop> stop = StopFor(vehicle, visit);
      if (stop && stop->kind == StopKind::Break) {
        breaks.push_back(std::move(*stop));
        continue;
      }
      // A route without a start depot is not yet under way before its first order.
      if (last) AddBreaks(breaks, *last, stop ? *stop->site : *last, stops);
      breaks.clear();
      if (!stop) continue;
      last = stop->site;
      stops.push_back(std::move(*stop));
    }
    return stops;
  }

  /// The route solver takes a break at the stop before it, so one that is taken on the road gets a waypoint there.
  void AddBreaks(const std::vector<InnerStop>& breaks, const Site& from, const Site& to,
                 std::vector<InnerStop>& stops) {
    if (breaks.empty()) return;
    const engine::Waypoint ends[] = {{from.location}, {to.location}};
    const std::vector<engine::Trip> trips = engine::FindItinerary(search_, ends);
    // A break's planned travel time counts from the visit before it, so two breaks with 20 and 15
    // lie 20 and 35 along the path. One with no travel of its own needs no waypoint, and one on a
    // leg without a path gets none.
    double driven = 0;
    for (const InnerStop& rest : breaks) {
      driven += rest.planned->travel_time;
      if (rest.planned->travel_time > 0 && !trips.empty() && !trips.back().path.empty())
        stops.push_back(WaypointAfter(trips.back().path, driven));
      stops.push_back(rest);
    }
  }

  InnerStop WaypointAfter(const engine::Path& path, double time) const {
    engine::Stretch reached = path.front();
    for (const engine::PathStep& step : space_.Model().Itemize(path)) {
      // With steps of 10, 8 and 12 and a time of 24, 14 is left after the first and 6 after the
      // second, so the third is cut halfway. Steps that are no stretch use up time but leave
      // `reached` as it was. If time outlasts the path, its last stretch counts in full.
      const double step_time = scales_.Time(step.amounts);
      if (const auto* stretch = std::get_if<engine::Stretch>(&step.element)) {
        reached = *stretch;
        // `time` is above 0 whenever this is reached, so a step that takes longer cannot have a
        // duration of 0 to divide by.
        if (time < step_time) reached.to = std::lerp(reached.from, reached.to, time / step_time);
      }
      if ((time -= step_time) <= 0) break;
    }
    return RestingPlaceAtEndOf(reached);
  }

  InnerStop RestingPlaceAtEndOf(const engine::Stretch& stretch) const {
    const engine::Graph& graph = space_.Model().Network();
    const engine::EdgeId edge = engine::EdgeOf(stretch.arc);
    // With the curb on its right the vehicle has to go on the way it came.
    constexpr CurbApproach kCurb = CurbApproach::OnTheRight;
    // The right-hand side as the vehicle drives: on an arc against the direction of the edge, that
    // is the edge's left.
    const SideOfEdge side = engine::IsAlong(stretch.arc) ? SideOfEdge::Right : SideOfEdge::Left;

    // A position along a feature can be read back a hair further on, or on its next edge: past a stop or a turning.
    constexpr double kAlmostAll = 1 - 1e-9;
    NetworkLocation location = LocationOn(graph, edge, stretch.to, side);
    const std::optional<engine::Location> read = ToGraphLocation(graph, location, kCurb);
    // The match has to be exact. Otherwise the place moves back towards `from` by a billionth of
    // the stretch: driven from 0.2 to 0.6 it becomes 0.5999999996, and from 0.6 to 0.2 it becomes
    // 0.2000000004.
    if (!read || read->edge != edge || read->fraction != stretch.to)
      location = LocationOn(graph, edge, std::lerp(stretch.from, stretch.to, kAlmostAll), side);

    const engine::Vertex vertex = engine::PointOnEdge(graph, edge, stretch.to);
    return {.name = u"Resting place",
            .kind = StopKind::Waypoint,
            .location = location,
            .curb = kCurb,
            .point = Coordinate{vertex.x, vertex.y, vertex.z}};
  }

  HRESULT MakeContext(LineShapeCode line_shape) {
    ComPtr<INetworkSolver> solver;
    RETURN_IF_FAILED(Create(clsid::kRouteSolver, &solver));
    SolverSettings& settings = solver->Settings() = request_.settings;
    // `SetStop` writes UTC, whatever the fields of the outer analysis hold.
    settings.time = {.fields_are_utc = true};
    settings.ignore_invalid_locations = true;
    *SettingsOf<RouteSettings>(*solver) = {.use_time_windows = true, .line_shape = line_shape};
    RETURN_IF_FAILED(solver->CreateContext(*request_.context.NetworkElement(), request_.context.Name(), &context_));
    context_->Bind(request_.network);
    context_->Locator() = request_.context.Locator();
    // Without the same barriers, the driven route could cross what the plan went around.
    for (const StringView barriers :
         {analysis_class::kPointBarriers, analysis_class::kLineBarriers, analysis_class::kPolygonBarriers})
      RETURN_IF_FAILED(CopyClass(request_.context, *context_, barriers));
    return S_OK;
  }

  HRESULT WriteStops() {
    OutputRows rows;
    RETURN_IF_FAILED(rows.Replace(*context_, analysis_class::kStops));
    for (std::size_t vehicle = 0; vehicle < stops_.size(); ++vehicle) {
      rows.Set(u"RouteName", rows_.routes[vehicle].name);
      for (std::int32_t sequence = 1; const InnerStop& stop : stops_[vehicle]) {
        // A window without width pins the start of the route to the planned time.
        const double begin = sequence == 1 ? stop.planned->arrival + stop.planned->wait : 0;
        // An arrival of 30 and a wait of 15 give the first stop the window 45 to 45. `planned` is
        // set there, as `ListStops` adds waypoints only after a site.
        SetStop(rows, stop, sequence == 1 ? fleet::Window{begin, begin} : stop.call.window);
        rows.Set(u"Sequence", sequence++);
        RETURN_IF_FAILED(rows.Insert());
      }
    }
    return rows.Flush();
  }

  void SetStop(RowEditor& row, const InnerStop& stop, const fleet::Window& window) const {
    const auto date = [this](double time) {
      // An open window has an infinite bound, which no date can express, so its field becomes
      // null.
      return std::isfinite(time) ? Variant(scales_.UtcAt(time)) : Variant::Null();
    };
    row.SetShape(stop.point ? PointShape(*stop.point) : Shape(), request_.network.SpatialReference().Get());
    row.Set(u"Name", stop.name);
    row.Set(u"LocationType", static_cast<std::int32_t>(stop.kind));
    // The time at a stop is written in units of the impedance. With minutes there and hours in the
    // fields, `time_per_impedance` is 1/60 and 0.5 becomes 30.
    row.Set(u"Attr_" + request_.settings.impedance, stop.call.duration / scales_.time_per_impedance);
    row.Set(u"TimeWindowStart", date(window.opens));
    row.Set(u"TimeWindowEnd", date(window.closes));
    row.Set(location_field::kSourceId, stop.location.source_id);
    row.Set(location_field::kSourceOid, stop.location.source_oid);
    row.Set(location_field::kPosition, stop.location.position);
    row.Set(location_field::kSide, static_cast<std::int32_t>(stop.location.side));
    row.Set(location_field::kCurbApproach, static_cast<std::int32_t>(stop.curb));
  }

  std::vector<DrivenVisit> ReadVisits(const std::vector<InnerStop>& stops, const SolvedRoute& route) const {
    // For fields in hours this is 60,000 / 3,600,000, so a wait of 30 minutes becomes 0.5.
    const double time_per_minute = 60'000 / scales_.milliseconds_per_time;
    std::vector<DrivenVisit> visits;
    double travel_time = 0, distance = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) {
      const InnerStop& stop = stops[i];
      const Visit& visit = route.visits[i];
      // Travel to a waypoint is carried over to the break behind it: with 20 to the waypoint and 0
      // from there, the break gets 20. After each planned visit the sums start from 0 again.
      travel_time += scales_.Time(visit.travel);
      distance += scales_.Distance(visit.travel);
      if (!stop.planned) continue;
      // The first stop was pinned to its planned time, which hides lateness against its own
      // window, so the planned lateness is used there.
      visits.push_back({*stop.planned, stop.site, stop.call.duration, std::exchange(travel_time, 0),
                        std::exchange(distance, 0), visit.wait_minutes * time_per_minute,
                        i == 0 ? stop.planned->lateness : visit.late_minutes * time_per_minute,
                        scales_.Time(visit.cumulative), scales_.Distance(visit.cumulative), visit.arrival,
                        visit.departure, ArrivalCurb(route, i), DepartureCurb(route, i)});
    }
    return visits;
  }

  const SolveRequest& request_;
  const engine::SearchSpace& space_;
  engine::Search search_;
  const FleetRows& rows_;
  const FleetProblem& problem_;
  const FleetScales& scales_;
  std::vector<std::vector<InnerStop>> stops_;  ///< By vehicle.
  ComPtr<INetworkContext> context_;
};

}  // namespace

HRESULT DrivePlan(const SolveRequest& request, LineShapeCode line_shape, const engine::SearchSpace& space,
                  const FleetRows& rows, const FleetProblem& problem, const fleet::Plan& plan, DrivenPlan* driven) {
  return PlanDriver(request, space, rows, problem).Drive(plan, line_shape, driven);
}

}  // namespace trellion
