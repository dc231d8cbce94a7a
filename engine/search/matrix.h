#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "engine/search/search.h"

namespace trellion::engine {

struct MatrixOrigin {
  Location location;
  SearchLimits limits = {};
};

/// Takes the trips of one origin, by rising weight, and answers whether to go on.
using RowConsumer = std::function<bool(std::size_t origin, std::vector<Trip> trips)>;

/// Searches from each origin, on all cores. The rows reach `consume` on the caller's thread, in the order of the
/// origins and as soon as they are ready, so a matrix need not fit in memory. Throws `Cancelled`.
void StreamMatrix(const SearchSpace& space, std::span<const MatrixOrigin> origins, const Targets& targets, Paths paths,
                  const RowConsumer& consume, const CancelCheck& cancelled = {});

/// Square tables, row after row, with `kUnreachable` where there is no way.
struct TravelTables {
  std::vector<double> weights;
  std::vector<std::vector<double>> totals;  ///< One table for each cost attribute.
};

/// The best ways from each place to each place. Throws `Cancelled`.
TravelTables TabulateTravel(const SearchSpace& space, std::span<const Location> places,
                            const CancelCheck& cancelled = {});

}  // namespace trellion::engine
