/*
 * Turns an ordered list of visits into totals and times, and writes them to output rows. Schedule
 * picks a start and leaves the adding up to Drive, which walks the visits once and overwrites the
 * results of any earlier walk. Where the start depends on the route itself, Schedule drives it
 * twice: first to measure it, then for good. The curb functions read the paths, while
 * SetRouteFields needs a route that has been scheduled.
 */
#include "host/analysis/solvers/solved_route.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "host/analysis/solvers/line_shapes.h"

namespace trellion {
namespace {

/// Dates are not exact to less than this, so a smaller delay is none.
constexpr double kLeastMinutes = 1e-5;
/// A start so long before the first time window that any route is early for it.
constexpr double kAmpleMinutes = 30 * kMinutesPerDay;

// Gives 0 when either date is absent or the time is not past the deadline. With the arrival as the
// deadline and the window's start as the time, it measures waiting instead of lateness.
double MinutesPast(std::optional<Date> deadline, std::optional<Date> time) {
  const double minutes = deadline && time ? MinutesBetween(*deadline, *time) : 0;
  // The last digits of a difference of dates are noise, which would show in waits and totals.
  constexpr double kStepsPerMinute = 1e7;
  return minutes > kLeastMinutes ? std::round(minutes * kStepsPerMinute) / kStepsPerMinute : 0;
}

void Drive(const SolveNetwork& network, std::optional<Date> start, SolvedRoute& route) {
  const std::optional<std::size_t> clock = network.ClockCost();
  const double minutes_per_unit = network.MinutesPerClockUnit();
  engine::Totals sum(network.CostAttributes().size());
  double waited = 0;
  double late = 0;
  for (Visit& visit : route.visits) {
    // Reads the running sum at the moment of the call, so the same function gives the arrival
    // before waiting and service are added, and the departure after.
    const auto now = [&]() -> std::optional<Moment> {
      if (!start || !clock) return std::nullopt;
      const Date utc = AddMinutes(*start, sum[*clock] * minutes_per_unit);
      return Moment{utc, network.Zones().ToLocal(utc, visit.site.location)};
    };
    engine::Add(visit.travel, sum);
    visit.arrival = now();
    if (visit.arrival) {
      visit.wait_minutes = MinutesPast(visit.arrival->utc, visit.window.start);
      visit.late_minutes = MinutesPast(visit.window.end, visit.arrival->utc);
      // Waiting goes into the clock's total, in its own units, so that it delays all later visits.
      // Starting at 8:00 with 30 minutes of travel, a window from 9:00 and 10 minutes of service,
      // the arrival is 8:30, the wait 30, the departure 9:10 and the total 70.
      sum[*clock] += visit.wait_minutes / minutes_per_unit;
    }
    engine::Add(network.Select(visit.site.amounts, network.CostAttributes()), sum);
    visit.departure = now();
    visit.cumulative = sum;
    visit.cumulative_wait_minutes = waited += visit.wait_minutes;
    visit.cumulative_late_minutes = late += visit.late_minutes;
  }
}

/// How much later a route that has been driven should start.
double UsefulDelay(const SolvedRoute& route) {
  double waited = 0;
  double delay = std::numeric_limits<double>::infinity();
  for (const Visit& visit : route.visits) {
    // Waiting at earlier visits soaks up a delay before it gets here, so it adds to the room left
    // before this window closes. This visit's own wait is added afterwards, since the room is
    // counted from the arrival and already holds it.
    if (visit.window.end) delay = std::min(delay, waited + MinutesPast(visit.arrival->utc, visit.window.end));
    waited += visit.wait_minutes;
  }
  // Delaying by more than the whole wait would gain nothing. An arrival at 8:30 for a window of
  // 9:00 to 9:20 leaves room for 50 minutes but waits 30, so the start moves by 30.
  return waited > 0 ? std::min(delay, waited) : delay;
}

}  // namespace

std::optional<RouteTime> RouteTime::Of(const TimeSettings& settings) {
  if (settings.usage == TimeOfDayUsage::NotUsed) return std::nullopt;
  return RouteTime{settings.time_of_day, settings.is_utc, settings.usage == TimeOfDayUsage::EndTime};
}

Date RouteTime::UtcAt(const SolveNetwork& network, const engine::Location& place) const {
  if (is_utc) return OnRealDay(time, UtcNow());
  // The day is chosen by the local date at the place, which may differ from the date in UTC, and
  // the result is then converted back.
  return network.Zones().ToUtc(OnRealDay(time, network.Zones().ToLocal(UtcNow(), place)), place);
}

std::optional<Date> EarliestBound(std::span<const Visit> visits) {
  std::optional<Date> earliest;
  for (const Visit& visit : visits) {
    // Both ends count, so a window with nothing but an end still gives a bound.
    for (const std::optional<Date>& bound : {visit.window.start, visit.window.end})
      if (bound && (!earliest || *bound < *earliest)) earliest = bound;
  }
  return earliest;
}

void Schedule(const SolveNetwork& network, const std::optional<RouteTime>& time, SolvedRoute& route) {
  const std::optional<std::size_t> clock = network.ClockCost();
  std::optional<Date> start;
  if (clock && time && time->is_end) {
    // Driven without times, the route has no waiting in it, so the last total is travel and
    // service alone. If that is 90 minutes, a route to end at 17:00 starts at 15:30. The local
    // time is that of the last visit here, and of the first for a start time.
    Drive(network, std::nullopt, route);
    const double minutes = route.visits.back().cumulative[*clock] * network.MinutesPerClockUnit();
    start = AddMinutes(time->UtcAt(network, route.visits.back().site.location), -minutes);
  } else if (clock && time) {
    start = time->UtcAt(network, route.visits.front().site.location);
  } else if (const std::optional<Date> bound = EarliestBound(route.visits); clock && bound) {
    // The first drive starts far too early on purpose, so that the waits and the room before each
    // deadline show how far the start can move.
    start = AddMinutes(*bound, -kAmpleMinutes);
    Drive(network, start, route);
    start = AddMinutes(*start, UsefulDelay(route));
  }
  // Runs in every case: with no start it still adds up the costs, but leaves arrivals and
  // departures empty.
  Drive(network, start, route);
}

std::optional<CurbApproach> ArrivalCurb(const SolvedRoute& route, std::size_t visit) {
  const Visit& here = route.visits[visit];
  return here.path.empty() ? std::nullopt : std::optional(here.site.CurbFrom(here.path.back().arc));
}

std::optional<CurbApproach> DepartureCurb(const SolvedRoute& route, std::size_t visit) {
  // The side on leaving comes from the first arc of the path to the next visit that is not a
  // break. After the last such visit there is none.
  std::size_t next = visit + 1;
  while (next < route.visits.size() && route.visits[next].kind == StopKind::Break) ++next;
  if (next == route.visits.size() || route.visits[next].path.empty()) return std::nullopt;
  return route.visits[visit].site.CurbFrom(route.visits[next].path.front().arc);
}

void SetCurb(RowEditor& row, StringView field, std::optional<CurbApproach> curb) {
  row.Set(field, curb ? Variant(static_cast<std::int32_t>(*curb)) : Variant::Null());
}

void SetMoment(RowEditor& row, StringView field, const std::optional<Moment>& moment) {
  row.Set(field, moment ? Variant(moment->local) : Variant::Null());
  row.Set(Concat(field, u"UTC"), moment ? Variant(moment->utc) : Variant::Null());
}

void SetDuration(RowEditor& row, const SolveNetwork& network, StringView prefix, std::optional<double> minutes) {
  // The field is named after the clock's attribute, so without a clock there is no field to set.
  // With a clock in hours, 90 minutes are written as 1.5.
  if (!network.ClockCost()) return;
  row.Set(Concat(prefix, network.CostAttributes()[*network.ClockCost()]),
          minutes ? Variant(*minutes / network.MinutesPerClockUnit()) : Variant::Null());
}

void SetRouteFields(RowEditor& row, const SolveNetwork& network, const SolvedRoute& route, LineShapeCode line_shape) {
  SetRouteFields(row, network, route, RouteLine(network, route, line_shape));
}

void SetRouteFields(RowEditor& row, const SolveNetwork& network, const SolvedRoute& route, Shape line) {
  row.Set(u"Name", route.name);
  row.SetShape(std::move(line), network.SpatialReference());
  row.SetAmounts(u"Total_", network.CostAttributes(), route.visits.back().cumulative);
  SetMoment(row, u"StartTime", route.visits.front().arrival);
  SetMoment(row, u"EndTime", route.visits.back().departure);
}

}  // namespace trellion
