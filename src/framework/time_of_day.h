#pragma once

#include "host/api/gp_messages.h"
#include "host/api/network_context.h"
#include "host/api/solver_settings.h"

namespace trellion {

/// Brings the time of day up to date, unless it is fixed or not used. The host has no map view, so a time that follows
/// one is the clock's too.
void RefreshTimeOfDay(TimeSettings& time);

/// Says which time of day a solve uses, if any.
void ReportTimeOfDay(const TimeSettings& time, IGPMessages& messages);
/// The same for a solver, whose time of day may be a route's start time, which a route keeps apart.
void ReportTimeOfDay(INetworkSolver& solver, IGPMessages& messages);

}  // namespace trellion
