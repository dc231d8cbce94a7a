#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/search/location.h"
#include "host/analysis/solvers/row_editor.h"
#include "host/analysis/solvers/sites.h"
#include "host/analysis/solvers/solve_network.h"
#include "platform/date.h"

namespace trellion {

struct Moment {
  Date utc;
  Date local;
};

/// In UTC. Either end may be open.
struct TimeWindow {
  std::optional<Date> start;
  std::optional<Date> end;
};

/// A stop on a route, with the travel that leads to it.
struct Visit {
  Site site;
  engine::Path path;
  engine::Totals travel;  ///< Empty for none.
  StopKind kind = StopKind::Stop;
  TimeWindow window = {};

  // The rest is worked out by `Schedule`.
  /// From the start of the route to the departure from here. The clock's attribute includes the waiting.
  engine::Totals cumulative = {};
  double wait_minutes = 0;
  double late_minutes = 0;
  double cumulative_wait_minutes = 0;
  double cumulative_late_minutes = 0;
  std::optional<Moment> arrival = {};  ///< Before any waiting.
  std::optional<Moment> departure = {};
};

/// A route of two visits or more.
struct SolvedRoute {
  ObjectId id = 0;  ///< Of its row.
  String name;
  std::vector<Visit> visits;
};

/// When a route is driven.
struct RouteTime {
  Date time;
  bool is_utc = false;
  bool is_end = false;  ///< Whether it is the time to be done by, rather than to start at.

  /// The time of day of the settings, if they have one in use.
  static std::optional<RouteTime> Of(const TimeSettings& settings);
  /// A time without a day is taken for today, or the next such weekday.
  Date UtcAt(const SolveNetwork& network, const engine::Location& place) const;
};

/// The first time that any of the windows names; none when there are no windows.
std::optional<Date> EarliestBound(std::span<const Visit> visits);

/// Adds up a route, and works out its times. Without a `time`, a route with time windows starts as late as it can
/// without making any visit later for its window, but no later than it takes to avoid waiting; one without has no
/// times.
void Schedule(const SolveNetwork& network, const std::optional<RouteTime>& time, SolvedRoute& route);

/// The side that a visit lies on as the vehicle arrives and as it leaves; none where it does not move.
std::optional<CurbApproach> ArrivalCurb(const SolvedRoute& route, std::size_t visit);
std::optional<CurbApproach> DepartureCurb(const SolvedRoute& route, std::size_t visit);

void SetCurb(RowEditor& row, StringView field, std::optional<CurbApproach> curb);
/// Sets `field` and `field` + "UTC".
void SetMoment(RowEditor& row, StringView field, const std::optional<Moment>& moment);
/// Sets the field `prefix` + name of the clock's attribute, in that attribute's units.
void SetDuration(RowEditor& row, const SolveNetwork& network, StringView prefix, std::optional<double> minutes);
/// Sets what the rows of all classes of routes have: the name, the shape, the totals and the times.
void SetRouteFields(RowEditor& row, const SolveNetwork& network, const SolvedRoute& route, LineShapeCode line_shape);
/// The same with the route's line already drawn.
void SetRouteFields(RowEditor& row, const SolveNetwork& network, const SolvedRoute& route, Shape line);

}  // namespace trellion
