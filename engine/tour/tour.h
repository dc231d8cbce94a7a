#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/search/cancel.h"
#include "engine/search/travel_rules.h"

namespace trellion::engine {

struct TourStop {
  double opens = -kUnreachable;
  double closes = kUnreachable;
  double duration = 0;
};

/// The tables are square, row after row, with `kUnreachable` where there is no way. They need not be symmetric.
struct TourProblem {
  std::size_t count = 0;
  std::vector<double> weights;
  bool keep_first = false;
  bool keep_last = false;

  // For time windows only, all in one unit of time. Without `stops` there are none.
  std::vector<TourStop> stops = {};
  std::vector<double> travel_times = {};
  /// When the first stop is reached. Without it the tour starts as early as it needs to.
  std::optional<double> start_time = {};
};

/// The stops in the order that has the fewest legs without a way, then the least lateness, then the least weight, as
/// far as a bounded and repeatable search finds it. Throws `Cancelled`.
std::vector<std::size_t> FindBestOrder(const TourProblem& problem, const CancelCheck& cancelled = {});

}  // namespace trellion::engine
