/*
 * Groups the stops by route name, puts them in order, finds paths between them, schedules the
 * visits and writes the figures to the stops and the route rows. A stop is known by its index,
 * which is the same in stops_ and details_, and the plans hold such indexes. A visited stop leads
 * to its figures through its plan's solved route and its own visit number. Run sets the order of
 * the steps: AddRoute must have linked stops to visits before MarkStops and WriteStop follow those
 * links, and the solved routes are moved into the result last.
 */
#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "engine/search/itinerary.h"
#include "engine/search/parallel.h"
#include "host/analysis/solvers/cancellable.h"
#include "host/analysis/solvers/route_result.h"
#include "host/analysis/solvers/solve.h"
#include "host/analysis/solvers/stop_order.h"
#include "host/api/gp_messages.h"
#include "host/api/solvers.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// What a stop has beside its `Site`.
struct StopDetails {
  std::size_t route = 0;  ///< Among the plans.
  std::int32_t sequence = 0;
  StopKind kind = StopKind::Stop;
  TimeWindow stated_window;               ///< As the row has it: perhaps in local time, and perhaps without a day.
  // Set by AddRoute, and empty for a stop that no route visits.
  std::optional<std::size_t> visit = {};  ///< In the solved route.
};

/// A stop to drive to, and the breaks that are taken there. Both are indexes of stops.
struct Halt {
  std::size_t stop;
  std::vector<std::size_t> breaks = {};
};

/// The stops that share a route name.
struct Plan {
  String name;
  std::vector<std::size_t> stops = {};  ///< All of them, in sequence.
  std::vector<Halt> halts = {};         ///< The usable ones.
  Date day = {};                        ///< For the times that come without one.
  // Index in `routes_`; empty while the plan has no route.
  std::optional<std::size_t> solved = {};
};

class RouteSolve {
 public:
  // A start time among the route settings goes before the time of the analysis. `time_` can still
  // be empty, and DayOf then looks elsewhere for a day.
  RouteSolve(const SolveRequest& request, const RouteSettings& settings)
      : request_(request),
        settings_(settings),
        time_(settings.start_time ? RouteTime{*settings.start_time, request.settings.time.is_utc}
                                  : RouteTime::Of(request.settings.time)) {}

  HRESULT Run(SolveOutcome* outcome) {
    // The old routes go first, so a solve that fails further on does not leave them standing
    // beside its own stops.
    RETURN_IF_FAILED(route_rows_.Replace(request_.context, analysis_class::kRoutes));
    RETURN_IF_FAILED(SolveNetwork::Open(request_, Timing::Timed, &network_));
    RETURN_IF_FAILED(stops_.Read(request_, *network_, analysis_class::kStops,
                                 [this](const IRow& row, Site& site) { ReadStop(row, site); }));
    RETURN_IF_FAILED(stops_.Check(request_, 2));
    RETURN_IF_FAILED(CheckClock());

    for (Plan& plan : plans_) Arrange(plan);
    RETURN_IF_FAILED(RunCancellable(request_.cancel, [this](const auto& cancelled) { return FindRoutes(cancelled); }));
    MarkStops();
    RETURN_IF_FAILED(stops_.CheckReached(request_));
    // The stops are stored before the test for an empty result, so their statuses and faults can
    // be read even when no route was found.
    RETURN_IF_FAILED(stops_.Store([this](std::size_t stop, RowEditor& row) { WriteStop(stop, row); }));
    if (routes_.empty())
      return Failure(solve_error::kNoSolution, u"No route was found: no two stops of one route are connected.");
    RETURN_IF_FAILED(WriteRoutes());
    // The move empties `routes_`, so it has to follow WriteStop and WriteRoutes. WriteRoutes also
    // gives each route the row ID that the result needs.
    return Return(outcome,
                  SolveOutcome{MakeRouteResult(network_, PackedRoutes(std::move(routes_))), stops_.AnyLeftOut()});
  }

 private:
  void ReadStop(const IRow& row, Site& site) {
    const auto value = [&row](StringView field) -> const Variant& { return row.Value(row.Fields().Find(field)); };
    const String route_name = value(u"RouteName").ToText();
    // The size is taken before the plan is added, so it is the new plan's index. Names that differ
    // only in case share a plan, which keeps the spelling of the first.
    const auto [entry, is_new] = plan_by_name_.try_emplace(route_name, plans_.size());
    if (is_new) plans_.push_back({route_name});
    // The size is the index of the details that are added next, so this line has to stay ahead of
    // emplace_back.
    plans_[entry->second].stops.push_back(details_.size());

    // A stop without a sequence gets the largest number and so comes after the numbered ones.
    StopDetails& stop = details_.emplace_back(
        StopDetails{entry->second, value(u"Sequence").ToInt32().value_or(std::numeric_limits<std::int32_t>::max()),
                    static_cast<StopKind>(value(u"LocationType").ToInt32().value_or(0))});
    // With windows switched off this stays empty, so neither the check below nor CheckClock takes
    // notice of what the row holds.
    if (settings_.use_time_windows)
      stop.stated_window = {value(u"TimeWindowStart").ToDate(), value(u"TimeWindowEnd").ToDate()};

    // A break is taken wherever the route then is, so it needs no place of its own.
    if (stop.kind == StopKind::Break && site.status != LocationStatus::InvalidValues) site.status = LocationStatus::Ok;
    const auto& [opens, closes] = stop.stated_window;
    // Only two times that both have a day can be in the wrong order. From 22:00 to 02:00 without
    // days is accepted, and VisitTo carries it past midnight.
    const bool closes_first = opens && closes && HasRealDay(*opens) && HasRealDay(*closes) && *closes < *opens;
    // The number was cast unchecked above. Refusing it makes the stop unusable, so Arrange passes
    // over a kind such as 7.
    if (stop.kind < StopKind::Stop || stop.kind > StopKind::Break) {
      site.Refuse(u"LocationType", value(u"LocationType").ToText(), u"0 (stop), 1 (waypoint) or 2 (break)");
    } else if (closes_first) {
      site.Refuse(u"TimeWindowEnd", value(u"TimeWindowEnd").ToText(),
                  Concat(u"no earlier than its TimeWindowStart ", value(u"TimeWindowStart").ToText()));
    }
  }

  HRESULT CheckClock() const {
    if (network_->ClockCost()) return S_OK;
    const auto has_window = [](const StopDetails& stop) { return stop.stated_window.start || stop.stated_window.end; };
    if (std::ranges::any_of(details_, has_window))
      return Failure(solve_error::kInvalidInput,
                     u"Time windows need a time attribute. Accumulate one, or clear the windows.");
    if (time_)
      request_.messages.AddText(u"The start time is not used, as the analysis has no time attribute.",
                                Severity::Warning);
    return S_OK;
  }

  /// Puts the stops in their given sequence, and each break after the stop before it.
  void Arrange(Plan& plan) const {
    // The sort is stable, so stops with equal numbers, or with none, keep the order in which they
    // were read.
    std::ranges::stable_sort(plan.stops, {}, [this](std::size_t stop) { return details_[stop].sequence; });
    // Breaks that come before the first usable stop have no halt yet and wait here for it. Break
    // A, stop B, break C, stop D become the halts B with A and C, and D with none.
    std::vector<std::size_t> early_breaks;
    for (const std::size_t stop : plan.stops) {
      // An unusable stop gets no halt but remains in plan.stops, where MarkStops still numbers it.
      if (!stops_[stop].IsUsable()) continue;
      if (details_[stop].kind != StopKind::Break) {
        plan.halts.push_back({stop, std::exchange(early_breaks, {})});
      } else {
        (plan.halts.empty() ? early_breaks : plan.halts.back().breaks).push_back(stop);
      }
    }
    // DayOf reads the first halt, so it must not be called for a plan without halts, such as one
    // of breaks alone.
    if (!plan.halts.empty()) plan.day = DayOf(plan);
  }

  /// The day of the start time, or else of the first window that names one, or else today; as the fields count days.
  Date DayOf(const Plan& plan) const {
    // The windows are searched in sequence, and unusable stops count too. The day found is
    // returned as it is, since it is already in the fields' own time.
    if (!time_) {
      for (const std::size_t stop : plan.stops) {
        for (const std::optional<Date>& bound : {details_[stop].stated_window.start, details_[stop].stated_window.end})
          if (bound && HasRealDay(*bound)) return *bound;
      }
    }
    const engine::Location& start = stops_[plan.halts.front().stop].location;
    const Date utc = time_ ? time_->UtcAt(*network_, start) : UtcNow();
    // Where the fields are in local time, the zone at the first halt decides which day it is. An
    // evening there can already be the next day in UTC.
    return request_.settings.time.fields_are_utc ? utc : network_->Zones().ToLocal(utc, start);
  }

  /// The visit to `stop`, which for a break takes place at the site of another.
  Visit VisitTo(const Plan& plan, std::size_t stop, const Site& place) const {
    // The site is a copy of the stop's own, so a break keeps its label and amounts and borrows
    // only the location and point.
    Visit visit{stops_[stop], {}, {}, details_[stop].kind};
    visit.site.location = place.location;
    visit.site.point = place.point;

    const auto& [opens, closes] = details_[stop].stated_window;
    // Local times are read in the zone of the place where the visit happens, which for a break is
    // that of its halt.
    const auto utc = [&](Date time) {
      return request_.settings.time.fields_are_utc ? time : network_->Zones().ToUtc(time, place.location);
    };
    // Without an opening time this is the plan's day, which then serves a closing time that has
    // none.
    const Date start = OnRealDay(opens.value_or(plan.day), plan.day);
    if (opens) visit.window.start = utc(start);
    if (closes) {
      const Date end = OnRealDay(*closes, start);
      // From 22:00 to 02:00, both without a day, first puts the end 20 hours before the start, and
      // adding a day makes it 02:00 the next morning. An end that names its day is left alone. The
      // two are compared before the conversion to UTC.
      const bool past_midnight = opens && end < start && !HasRealDay(*closes);
      visit.window.end = utc(past_midnight ? AddMinutes(end, kMinutesPerDay) : end);
    }
    return visit;
  }

  HRESULT FindRoutes(const engine::CancelCheck& cancelled) {
    const engine::SearchSpace space(network_->Model());
    // The halts need their final order before the search starts, because `drive` makes waypoints
    // from them and AddRoute uses a trip's target as an index into them.
    for (Plan& plan : plans_)
      if (settings_.find_best_sequence && plan.halts.size() > 1) Reorder(space, plan, cancelled);

    ProgressScope progress(request_.cancel, u"Finding routes", std::ssize(plans_));
    // `drive` only reads the solver's state and leaves the changes to `keep`. It adds one waypoint
    // for each halt, unusable stops and breaks having none, so the two lists share their indexes.
    const auto drive = [this](engine::Search& search, std::size_t plan) {
      std::vector<engine::Waypoint> waypoints;
      for (const Halt& halt : plans_[plan].halts)
        waypoints.push_back({stops_[halt.stop].location, stops_[halt.stop].curb == CurbApproach::NoUTurn});
      return engine::FindItinerary(search, waypoints);
    };
    // A plan without trips gets no route, and MarkStops later finds its stops unvisited. The
    // result is false once the progress step fails.
    const auto keep = [&](std::size_t plan, std::vector<engine::Trip> trips) {
      if (!trips.empty()) AddRoute(plans_[plan], std::move(trips));
      return SUCCEEDED(progress.Step());
    };
    engine::SearchInParallel(space, plans_.size(), drive, keep, cancelled);
    return cancelled() ? E_ABORT : S_OK;
  }

  // The caller makes sure that there are at least two halts, so the sorted range is valid even
  // with both ends kept. With the first kept, halts of stops 4, 2, 0, 1 are put as 4, 0, 1, 2
  // before the best order is sought.
  void Reorder(const engine::SearchSpace& space, Plan& plan, const engine::CancelCheck& cancelled) const {
    // The order that an earlier solve left behind has no say, so that solving again gives the same route.
    std::ranges::sort(plan.halts.begin() + (settings_.preserve_first_stop ? 1 : 0),
                      plan.halts.end() - (settings_.preserve_last_stop ? 1 : 0), {}, &Halt::stop);
    std::vector<Visit> visits;
    for (const Halt& halt : plan.halts) {
      // Breaks are not visits of their own here, so their amounts are added to those of the halt
      // where they are taken.
      AttributeAmounts& amounts = visits.emplace_back(VisitTo(plan, halt.stop, stops_[halt.stop])).site.amounts;
      for (const std::size_t rest : halt.breaks) engine::Add(stops_[rest].amounts, amounts);
    }
    std::vector<Halt> halts;
    std::vector<std::size_t> moved;
    // BestOrder speaks of positions in `visits`, which are also positions in plan.halts. The halts
    // are therefore copied to a new list, and the old one must stay unchanged until the loop ends.
    for (const std::size_t place : BestOrder(*network_, space, settings_, time_, visits, cancelled)) {
      const Halt& halt = halts.emplace_back(plan.halts[place]);
      moved.push_back(halt.stop);
      moved.insert(moved.end(), halt.breaks.begin(), halt.breaks.end());
    }
    plan.halts = std::move(halts);

    // Stops that are left out keep their places, so that the ends are the same in the next solve.
    std::vector<std::size_t> sorted = moved;
    std::ranges::sort(sorted);
    auto next = moved.begin();
    // The old index is tested before it is overwritten. If stop 3 is left out of 5, 3, 8, 1 and
    // the new order is 8, 5, 1, the list becomes 8, 3, 5, 1. This needs `moved` to hold each
    // usable stop of the plan once.
    for (std::size_t& stop : plan.stops)
      if (std::ranges::binary_search(sorted, stop)) stop = *next++;
  }

  void AddRoute(Plan& plan, std::vector<engine::Trip> trips) {
    // The index is taken before the route is added, so it points at the new one.
    plan.solved = routes_.size();
    SolvedRoute& route = routes_.emplace_back();
    // Visits are numbered as they are added, breaks included, and each stop remembers its number
    // for MarkStops and WriteStop.
    const auto visit = [&](std::size_t stop, const Halt& halt) -> Visit& {
      details_[stop].visit = route.visits.size();
      return route.visits.emplace_back(VisitTo(plan, stop, stops_[halt.stop]));
    };
    for (engine::Trip& trip : trips) {
      const Halt& halt = plan.halts[trip.target];
      // Adding another visit may move the vector and leave this reference dangling, so the path
      // and totals are filled in before the breaks are added.
      Visit& arrival = visit(halt.stop, halt);
      arrival.path = std::move(trip.path);
      arrival.travel = std::move(trip.totals);
      for (const std::size_t rest : halt.breaks) visit(rest, halt);
    }
    // The last visit may be a break, so the name is taken from the stop where the last trip ends.
    // Both labels are thus those of stops to drive to.
    const Site& last = stops_[plan.halts[trips.back().target].stop];
    route.name = plan.name.empty() ? Concat(route.visits.front().site.Label(), u" - ", last.Label()) : plan.name;
    // Scheduling comes after all the visits are in place, since the route is handed over as a
    // whole.
    Schedule(*network_, time_, route);
  }

  /// Gives every stop its status and its new place in the sequence. A usable stop of a route that has no other is
  /// not visited, though it may well be within reach, and is told so.
  void MarkStops() {
    for (const Plan& plan : plans_) {
      const bool too_few = plan.halts.size() < 2;
      bool told = false;
      std::int32_t sequence = 0;
      for (const std::size_t stop : plan.stops) {
        // Numbers run from 1 over all the plan's stops, in the order that Reorder may have
        // changed, and unusable stops use up a number too.
        details_[stop].sequence = ++sequence;
        const std::optional<std::size_t> visit = details_[stop].visit;
        if (!visit && stops_[stop].IsUsable()) {
          stops_[stop].status = LocationStatus::Unreached;
          if (too_few) {
            stops_[stop].fault =
                Format(u"is not visited, as the route \"%s\" has fewer than two usable stops", plan.name);
            told = true;
          }
        }
        // Being late replaces NearestIsClosed as the status, since a stop has room for one.
        if (visit && routes_[*plan.solved].visits[*visit].late_minutes > 0) stops_[stop].status = LocationStatus::Late;
      }
      // When no stop took the reason as its fault, as when none was usable, it is given as a
      // message instead.
      if (too_few && !told) {
        request_.messages.AddText(Format(u"The route \"%s\" has fewer than two usable stops.", plan.name),
                                  Severity::Warning);
      }
    }
  }

  /// A stop that is not visited loses the figures of any earlier solve.
  void WriteStop(std::size_t index, RowEditor& row) const {
    const StopDetails& stop = details_[index];
    // AddRoute sets the plan's route and the stop's visit together, so a stop with a visit has a
    // plan whose `solved` can be read untested.
    const SolvedRoute* route = stop.visit ? &routes_[*plans_[stop.route].solved] : nullptr;
    static const Visit kNoVisit{};
    const Visit& visit = route ? route->visits[*stop.visit] : kNoVisit;
    // A visited stop without a wait gets 0, while one that is not visited gets no value, which
    // keeps the two apart.
    const auto if_visited = [route](double minutes) { return route ? std::optional(minutes) : std::nullopt; };

    row.Set(u"Sequence", stop.sequence);
    row.SetAmounts(u"Cumul_", network_->CostAttributes(), visit.cumulative);
    SetDuration(row, *network_, u"Wait_", if_visited(visit.wait_minutes));
    SetDuration(row, *network_, u"Violation_", if_visited(visit.late_minutes));
    SetDuration(row, *network_, u"CumulWait_", if_visited(visit.cumulative_wait_minutes));
    SetDuration(row, *network_, u"CumulViolation_", if_visited(visit.cumulative_late_minutes));
    SetMoment(row, u"ArriveTime", visit.arrival);
    SetMoment(row, u"DepartTime", visit.departure);
    SetCurb(row, u"ArriveCurbApproach", route ? ArrivalCurb(*route, *stop.visit) : std::nullopt);
    SetCurb(row, u"DepartCurbApproach", route ? DepartureCurb(*route, *stop.visit) : std::nullopt);
  }

  HRESULT WriteRoutes() {
    for (SolvedRoute& route : routes_) {
      SetRouteFields(route_rows_, *network_, route, settings_.line_shape);
      // Breaks are visits as well, so they are in this count.
      route_rows_.Set(u"StopCount", static_cast<std::int32_t>(route.visits.size()));
      // The cumulative figures of the last visit are the totals of the route.
      SetDuration(route_rows_, *network_, u"TotalWait_", route.visits.back().cumulative_wait_minutes);
      SetDuration(route_rows_, *network_, u"TotalViolation_", route.visits.back().cumulative_late_minutes);
      // The insert fills in the route's ID, which is why the loop needs the routes themselves and
      // not copies.
      RETURN_IF_FAILED(route_rows_.Insert(&route.id));
    }
    return route_rows_.Flush();
  }

  // The request and settings are held by reference and must outlive this object, which Solve keeps
  // for a single run. The lists below only grow, so a second run would need a new object.
  const SolveRequest& request_;
  const RouteSettings& settings_;
  const std::optional<RouteTime> time_;
  std::shared_ptr<const SolveNetwork> network_;
  Sites stops_;
  std::vector<StopDetails> details_;  ///< Parallel to `stops_`.
  std::vector<Plan> plans_;
  std::map<String, std::size_t, LessIgnoringCase> plan_by_name_;
  // Plans without a route have no entry, so positions differ from those in `plans_`; Plan::solved
  // connects them.
  std::vector<SolvedRoute> routes_;
  OutputRows route_rows_;
};

}  // namespace

HRESULT Solve(const SolveRequest& request, const RouteSettings& settings, SolveOutcome* outcome) {
  return RouteSolve(request, settings).Run(outcome);
}

}  // namespace trellion
