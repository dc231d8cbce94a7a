#pragma once

#include <optional>
#include <vector>

#include "engine/search/cancel.h"
#include "engine/search/search_space.h"
#include "host/analysis/solvers/solved_route.h"
#include "host/api/solver_settings.h"

namespace trellion {

/// The places in `visits`, which need only their sites and windows, in the best order. A visit that is cut off from a
/// kept end is left out, as it would spoil the route for the others. Throws `engine::Cancelled`.
std::vector<std::size_t> BestOrder(const SolveNetwork& network, const engine::SearchSpace& space,
                                   const RouteSettings& settings, const std::optional<RouteTime>& time,
                                   const std::vector<Visit>& visits, const engine::CancelCheck& cancelled);

}  // namespace trellion
