#pragma once

#include "host/analysis/solvers/fleet/fleet_problem.h"

// Where a vehicle may not turn, the way out depends on the way in, which tables of travel cannot tell. So each such
// place is given one heading, that in which a rough plan passes it, and the real plan is made with those.
namespace trellion {

/// Whether an order, or a depot at which loads are renewed, forbids turning.
bool HasOpenHeadings(FleetRows& rows);

/// Leaves them with the curb on the one side or the other. Throws `engine::Cancelled`.
void SettleHeadings(const engine::SearchSpace& space, const FleetProblem& problem,
                    const engine::fleet::Plan& rough_plan, const engine::CancelCheck& cancelled, FleetRows& rows);

}  // namespace trellion
