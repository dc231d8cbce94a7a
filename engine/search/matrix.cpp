/*
 * Runs one search for each origin on the workers and passes the rows on in order. `TabulateTravel`
 * is such a reader itself, with every place as both origin and target.
 */
#include "engine/search/matrix.h"

#include "engine/search/parallel.h"

namespace trellion::engine {

void StreamMatrix(const SearchSpace& space, std::span<const MatrixOrigin> origins, const Targets& targets, Paths paths,
                  const RowConsumer& consume, const CancelCheck& cancelled) {
  const auto find_row = [&](Search& search, std::size_t origin) {
    return search.FindTrips(origins[origin].location, targets, origins[origin].limits, paths);
  };
  SearchInParallel(space, origins.size(), find_row, consume, cancelled);
}

TravelTables TabulateTravel(const SearchSpace& space, std::span<const Location> places, const CancelCheck& cancelled) {
  TravelTables tables;
  tables.weights.assign(places.size() * places.size(), kUnreachable);
  // Copies the table filled just above, so the weights must be assigned first.
  tables.totals.assign(space.Model().CostCount(), tables.weights);

  std::vector<MatrixOrigin> origins;
  for (const Location& place : places) origins.push_back({place});
  // Runs on the caller's thread alone, so it writes to the tables without a lock.
  const auto fill_row = [&](std::size_t origin, const std::vector<Trip>& trips) {
    for (const Trip& trip : trips) {
      // With 3 places, origin 1 and target 2 share cell 5. Cells without a trip stay
      // `kUnreachable`.
      const std::size_t cell = origin * places.size() + trip.target;
      tables.weights[cell] = trip.weight;
      for (std::size_t cost = 0; cost < trip.totals.size(); ++cost) tables.totals[cost][cell] = trip.totals[cost];
    }
    return true;
  };
  StreamMatrix(space, origins, Targets(space, places), Paths::Omit, fill_row, cancelled);
  return tables;
}

}  // namespace trellion::engine
