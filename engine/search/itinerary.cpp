/*
 * Finds the best way through waypoints layer by layer. `Advance` extends the stances at one
 * waypoint to the next and keeps the best trip into each; `ItineraryFrom` stacks these layers,
 * then follows `previous` back from the cheapest last stance. `FindItinerary` moves the start on
 * until some later waypoint can be reached.
 */
#include "engine/search/itinerary.h"

#include <algorithm>
#include <utility>

namespace trellion::engine {
namespace {

/// One way to stand at a waypoint, and the best way there.
struct Stance {
  Location location;
  // The sum of all trips since the start, not of the last one alone.
  double weight = kUnreachable;
  std::size_t previous = 0;  ///< Among the stances of the waypoint visited before.
  Trip trip = {};
};

std::vector<Location> WaysToStand(const Waypoint& waypoint) {
  const Location& place = waypoint.location;
  // Only a place on an edge that admits both headings is split in two. Each half is then both a
  // target and an origin of its own, which ties the departure to the heading of arrival.
  if (!waypoint.keep_heading || place.junction || place.heading != Heading::Either) return {place};
  return {Location::On(place.edge, place.fraction, Heading::Along),
          Location::On(place.edge, place.fraction, Heading::Against)};
}

/// The stances at a waypoint that can be reached from those at the one before.
std::vector<Stance> Advance(Search& search, const std::vector<Stance>& before, const Waypoint& waypoint) {
  const std::vector<Location> ways = WaysToStand(waypoint);
  const Targets targets(search.Space(), ways);
  std::vector<Stance> stances(ways.size());
  for (std::size_t previous = 0; previous < before.size(); ++previous) {
    for (Trip& trip : search.FindTrips(before[previous].location, targets, {}, Paths::Trace)) {
      const std::size_t way = trip.target;
      const double weight = before[previous].weight + trip.weight;
      if (weight < stances[way].weight) stances[way] = {ways[way], weight, previous, std::move(trip)};
    }
  }
  // The indices in `previous` point into `before`, so erasing here leaves them valid. The next
  // layer counts within the shortened list.
  std::erase_if(stances, [](const Stance& stance) { return stance.weight == kUnreachable; });
  return stances;
}

std::vector<Trip> ItineraryFrom(Search& search, std::span<const Waypoint> waypoints, std::size_t start) {
  // The first waypoint is not split, since no arrival there fixes a heading.
  std::vector<std::vector<Stance>> visits{
      {{waypoints[start].location, 0, 0, {start, 0, Totals(search.Space().Model().CostCount()), {}}}}};
  for (std::size_t next = start + 1; next < waypoints.size(); ++next) {
    std::vector<Stance> stances = Advance(search, visits.back(), waypoints[next]);
    // Until here the target was a place among the ways to stand; callers expect that of the
    // waypoint.
    for (Stance& stance : stances) stance.trip.target = next;
    // An empty layer is dropped, so the next waypoint is searched for from the last one reached.
    // This also keeps every layer non-empty, which `min_element` below relies on.
    if (!stances.empty()) visits.push_back(std::move(stances));
  }

  std::vector<Trip> trips(visits.size());
  auto chosen =
      static_cast<std::size_t>(std::ranges::min_element(visits.back(), {}, &Stance::weight) - visits.back().begin());
  for (std::size_t visit = visits.size(); visit-- > 0;) {
    trips[visit] = std::move(visits[visit][chosen].trip);
    chosen = visits[visit][chosen].previous;
  }
  return trips;
}

}  // namespace

std::vector<Trip> FindItinerary(Search& search, std::span<const Waypoint> waypoints) {
  for (std::size_t start = 0; start + 1 < waypoints.size(); ++start) {
    std::vector<Trip> trips = ItineraryFrom(search, waypoints, start);
    // A single trip is just the start itself, so nothing was reached from it.
    if (trips.size() > 1) return trips;
  }
  return {};
}

}  // namespace trellion::engine
