/*
 * Finds the closest facilities for each incident and turns each trip into a route with a row, a
 * line and a rank. `Run` loads both ends, `FindRoutes` searches from the incidents, `Draw` builds
 * a route beside its search, and `AddRoute` writes it to the shared rows and routes. The direction
 * of travel decides at which end a route starts, but not where the searches start. Incidents get
 * their status during the search, so warnings, stores and the explanation of an empty result come
 * after it.
 */
#include <algorithm>
#include <utility>

#include "host/analysis/solvers/line_shapes.h"
#include "host/analysis/solvers/route_result.h"
#include "host/analysis/solvers/solve.h"
#include "host/analysis/solvers/trip_finder.h"
#include "host/analysis/solvers/unreached_cause.h"
#include "host/api/solvers.h"

namespace trellion {
namespace {

/// Every search starts at an incident, so that it can stop at the last facility wanted.
class ClosestFacilitySolve {
 public:
  ClosestFacilitySolve(const SolveRequest& request, const ClosestFacilitySettings& settings)
      : request_(request),
        settings_(settings),
        to_facilities_(settings.direction == TravelDirection::ToFacilities),
        time_(RouteTime::Of(request.settings.time)) {}

  HRESULT Run(SolveOutcome* outcome) {
    RETURN_IF_FAILED(rows_.Replace(request_.context, analysis_class::kClosestFacilityRoutes));
    RETURN_IF_FAILED(SolveNetwork::Open(request_, Timing::Timed, &network_));
    RETURN_IF_FAILED(facilities_.Load(request_, *network_, analysis_class::kFacilities));
    RETURN_IF_FAILED(incidents_.Load(request_, *network_, analysis_class::kIncidents, u"FacilitiesToFind"));
    // A time of day that no cost can use is dropped with a warning, and the solve goes on.
    if (time_ && !network_->ClockCost())
      request_.messages.AddText(u"The time of day is not used, as the analysis has no time attribute.",
                                Severity::Warning);
    // Taken before the search, which marks incidents as unreached and so removes them from the
    // usable ones. `ExplainNoRoutes` needs those that were tried.
    const std::vector<std::size_t> searched = incidents_.Usable();
    RETURN_IF_FAILED(FindRoutes());

    incidents_.WarnOfUnreached(request_, u"has no facility within reach");
    RETURN_IF_FAILED(incidents_.Store());
    RETURN_IF_FAILED(facilities_.Store());
    // Comes after the stores, so that the statuses reach the rows even without a route, and before
    // `routes_` is moved into the result.
    if (routes_.Count() == 0) return Failure(solve_error::kNoSolution, ExplainNoRoutes(searched));
    const bool partial = incidents_.AnyLeftOut() || facilities_.AnyLeftOut();
    return Return(outcome, SolveOutcome{MakeRouteResult(network_, std::move(routes_)), partial});
  }

 private:
  String ExplainNoRoutes(std::span<const std::size_t> searched) const {
    // A cutoff can come from the settings or from a row at either end, and each may be why nothing
    // was reached.
    const bool had_cutoffs = settings_.cutoff || incidents_.AnyHasCutoff() || facilities_.AnyHasCutoff();
    return ExplainNothingReached(*network_, incidents_, searched, facilities_, Travel(), had_cutoffs,
                                 {.origin = u"incident", .target = u"facility"});
  }

  // The origin of a search is the incident, so travel to facilities leads away from the origin,
  // and travel from facilities leads towards it.
  engine::Travel Travel() const { return to_facilities_ ? engine::Travel::FromOrigin : engine::Travel::ToOrigin; }

  /// A route made on a worker, beside its search.
  struct Drawn {
    SolvedRoute route;
    Shape line;
    // The ids are kept by role, as the visits of the route are in driving order, which changes
    // with the direction.
    ObjectId incident_id = 0;
    ObjectId facility_id = 0;
  };

  HRESULT FindRoutes() {
    // Runs beside the search, so it leaves the status of the incident and the writing of rows to
    // `add_routes`.
    const auto draw = [this](std::size_t incident, std::vector<engine::Trip> trips) {
      std::vector<Drawn> drawn;
      for (engine::Trip& trip : trips) drawn.push_back(Draw(incidents_[incident], std::move(trip)));
      return drawn;
    };
    const auto add_routes = [this](std::size_t incident, std::vector<Drawn> drawn) {
      if (drawn.empty()) incidents_[incident].status = LocationStatus::Unreached;
      // Relies on the trips of an incident coming closest first: three trips get the ranks 1, 2
      // and 3.
      std::int32_t rank = 0;
      for (Drawn& route : drawn) RETURN_IF_FAILED(AddRoute(std::move(route), ++rank));
      return S_OK;
    };
    const TripRules rules{Travel(), settings_.cutoff, settings_.facility_count, engine::Paths::Trace};
    const TripFinder finder(*network_, incidents_, facilities_, rules);
    RETURN_IF_FAILED(finder.Run(incidents_.Usable(), request_.cancel, draw, add_routes));
    return rows_.Flush();
  }

  /// Touches no host object that changes.
  Drawn Draw(const Site& incident, engine::Trip trip) const {
    const Site& facility = facilities_[trip.target];
    const Site& start = to_facilities_ ? incident : facility;
    const Site& end = to_facilities_ ? facility : incident;
    Drawn drawn{.incident_id = incident.id, .facility_id = facility.id};
    SolvedRoute& route = drawn.route;
    // With incident A and facility B, the name is "A - B" towards facilities and "B - A" away from
    // them.
    route.name = Concat(start.Label(), u" - ", end.Label());
    route.visits.push_back({start});
    // Path and totals belong to the visit they lead to, so the first visit has none.
    route.visits.push_back({end, std::move(trip.path), std::move(trip.totals)});
    Schedule(*network_, time_, route);
    drawn.line = RouteLine(*network_, route, settings_.line_shape);
    return drawn;
  }

  HRESULT AddRoute(Drawn drawn, std::int32_t rank) {
    SolvedRoute& route = drawn.route;
    SetRouteFields(rows_, *network_, route, std::move(drawn.line));
    rows_.Set(u"IncidentID", drawn.incident_id);
    rows_.Set(u"FacilityID", drawn.facility_id);
    rows_.Set(u"Rank", rank);
    // A route leaves its start, visit 0, and arrives at its end, visit 1. Which of the two is the
    // incident depends on the direction, so the field names swap.
    SetCurb(rows_, to_facilities_ ? u"IncidentCurbApproach" : u"FacilityCurbApproach", DepartureCurb(route, 0));
    SetCurb(rows_, to_facilities_ ? u"FacilityCurbApproach" : u"IncidentCurbApproach", ArrivalCurb(route, 1));
    // `Insert` fills in the id of the route, so it has to come before the route is moved into
    // `routes_`.
    RETURN_IF_FAILED(rows_.Insert(&route.id));
    routes_.Add(std::move(route));
    return S_OK;
  }

  const SolveRequest& request_;
  const ClosestFacilitySettings& settings_;
  const bool to_facilities_;
  const std::optional<RouteTime> time_;
  std::shared_ptr<const SolveNetwork> network_;
  TripEnds facilities_;
  TripEnds incidents_;
  PackedRoutes routes_;
  OutputRows rows_;
};

}  // namespace

HRESULT Solve(const SolveRequest& request, const ClosestFacilitySettings& settings, SolveOutcome* outcome) {
  return ClosestFacilitySolve(request, settings).Run(outcome);
}

}  // namespace trellion
