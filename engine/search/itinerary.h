#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/search/search.h"

namespace trellion::engine {

struct Waypoint {
  Location location;
  /// The vehicle may arrive heading either way, but must leave heading the same way. Means nothing at a junction.
  bool keep_heading = false;
};

/// The best way through the waypoints in their order, for a search whose travel is `Travel::FromOrigin`. There is a
/// trip for each waypoint visited, whose place is the trip's `target`; the first trip has no path and costs nothing.
///
/// A waypoint that cannot be reached from the one before it is left out. The start is the first waypoint from which a
/// later one can be reached; without any, there are no trips.
std::vector<Trip> FindItinerary(Search& search, std::span<const Waypoint> waypoints);

}  // namespace trellion::engine
