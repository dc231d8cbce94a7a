#pragma once

namespace trellion {

/// Adds "PlanGPSTrip" to the tools of the running host. Its output `summary` tells what it was executed with.
///
/// A new `vehicle` resets an unaltered `speed`, and enables `tolls` for a car alone. Any new `speed` overwrites `note`
/// while defaults may be filled in, and `report` always gets the extension "txt". `ending` picks how the run ends.
void RegisterSampleTool();

}  // namespace trellion
