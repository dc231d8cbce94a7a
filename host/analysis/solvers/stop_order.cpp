/*
 * Finds the best order for a route's visits by handing a tour problem to the engine. BestOrder
 * tabulates travel between all pairs, drops the visits that are cut off from a fixed end, and adds
 * times if any visit has a window. The engine numbers the stops by their place in the reduced
 * tables, so its answer is translated back to indexes into visits.
 */
#include "host/analysis/solvers/stop_order.h"

#include <algorithm>

#include "engine/search/matrix.h"
#include "engine/tour/tour.h"

namespace trellion {
namespace {

/// The rows and columns of a square table that belong to `kept`.
std::vector<double> SubTable(const std::vector<double>& table, std::size_t size, const std::vector<std::size_t>& kept) {
  std::vector<double> cells;
  cells.reserve(kept.size() * kept.size());
  for (const std::size_t from : kept) {
    // Tables are laid out row by row: for size 3 and kept {0, 2}, the cells taken are 0, 2, 6 and
    // 8.
    for (const std::size_t to : kept) cells.push_back(table[from * size + to]);
  }
  return cells;
}

// A visit is tested only against the ends that are to be preserved, so with neither preserved all
// are kept. The indexes come out in ascending order.
std::vector<std::size_t> LinkedToEnds(const std::vector<double>& weights, std::size_t size,
                                      const RouteSettings& settings) {
  const auto leads = [&](std::size_t from, std::size_t to) { return weights[from * size + to] < engine::kUnreachable; };
  // When the ends are cut off from each other, one of them is at fault, and neither is a fair test.
  const bool ends_are_sound = leads(0, size - 1);
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < size; ++i) {
    const bool linked =
        (!settings.preserve_first_stop || leads(0, i)) && (!settings.preserve_last_stop || leads(i, size - 1));
    if (linked || !ends_are_sound) kept.push_back(i);
  }
  return kept;
}

/// Times are counted in units of the clock's attribute.
engine::TourStop TimedStop(const SolveNetwork& network, const Visit& visit, Date epoch) {
  // Dividing puts windows in the same units as the service and travel times. With a clock in hours
  // and an epoch of 8:00, a window from 9:30 opens at 1.5.
  const auto since_epoch = [&](Date time) { return MinutesBetween(epoch, time) / network.MinutesPerClockUnit(); };
  engine::TourStop stop{.duration = network.Select(visit.site.amounts, network.CostAttributes())[*network.ClockCost()]};
  if (visit.window.start) stop.opens = since_epoch(*visit.window.start);
  if (visit.window.end) stop.closes = since_epoch(*visit.window.end);
  return stop;
}

}  // namespace

std::vector<std::size_t> BestOrder(const SolveNetwork& network, const engine::SearchSpace& space,
                                   const RouteSettings& settings, const std::optional<RouteTime>& time,
                                   const std::vector<Visit>& visits, const engine::CancelCheck& cancelled) {
  std::vector<engine::Location> places;
  for (const Visit& visit : visits) places.push_back(visit.site.location);
  const engine::TravelTables tables = engine::TabulateTravel(space, places, cancelled);
  const std::vector<std::size_t> kept = LinkedToEnds(tables.weights, visits.size(), settings);

  engine::TourProblem problem{kept.size(), SubTable(tables.weights, visits.size(), kept), settings.preserve_first_stop,
                              settings.preserve_last_stop};
  // The timed part reads ClockCost without a test, so visits with windows need a network that has
  // a clock.
  if (const std::optional<Date> first_bound = EarliestBound(visits)) {
    const bool has_start = time && !time->is_end;
    // Any epoch would do for the windows, but taking a known start as the epoch makes the start
    // time 0. An end time is not passed on; the earliest bound then serves as the epoch.
    const Date epoch = has_start ? time->UtcAt(network, places.front()) : *first_bound;
    // Stops must follow the order of kept, as the rows of both tables do.
    for (const std::size_t i : kept) problem.stops.push_back(TimedStop(network, visits[i], epoch));
    problem.travel_times = SubTable(tables.totals[*network.ClockCost()], visits.size(), kept);
    if (has_start) problem.start_time = 0;
  }

  std::vector<std::size_t> order = engine::FindBestOrder(problem, cancelled);
  // With kept {0, 2, 3}, an engine order of {0, 2, 1} becomes {0, 3, 2}. Dropped visits are absent
  // from the result, so it may be shorter than visits.
  for (std::size_t& place : order) place = kept[place];
  return order;
}

}  // namespace trellion
