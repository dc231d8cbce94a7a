#pragma once

#include <span>

#include "engine/search/search_space.h"
#include "host/analysis/solvers/sites.h"
#include "host/analysis/solvers/solve_network.h"

namespace trellion {

/// What the rows are called in a message, as "incident" and "facility".
struct EndNames {
  StringView origin;
  StringView target;
};

/// Why none of `origins` reached any of `targets`, as searches from a few of them without any cutoff tell it: the
/// cutoffs when those searches find a way, one-way streets or restrictions when only the other direction has one,
/// and otherwise parts of the network that no open street joins. A message that says what to check.
String ExplainNothingReached(const SolveNetwork& network, const Sites& origins, std::span<const std::size_t> rows,
                             const Sites& targets, engine::Travel travel, bool had_cutoffs, EndNames names);

}  // namespace trellion
