#pragma once

#include "host/api/gp_messages.h"
#include "host/api/network_context.h"

namespace trellion {

/// One solve. The network is built, the settings name attributes that it has, the classes have all their fields, and
/// every row that can be located is.
struct SolveRequest {
  INetworkContext& context;
  INetworkDataset& network;
  /// No attribute parameter is null here.
  const SolverSettings& settings;
  IGPMessages& messages;
  ITrackCancel* cancel;
};

struct SolveOutcome {
  ComPtr<IAnalysisResult> result;
  bool partial = false;
};

// Each empties and fills the output classes, and the output fields of the input classes.
HRESULT Solve(const SolveRequest& request, const RouteSettings& settings, SolveOutcome* outcome);
HRESULT Solve(const SolveRequest& request, const ClosestFacilitySettings& settings, SolveOutcome* outcome);
HRESULT Solve(const SolveRequest& request, const CostMatrixSettings& settings, SolveOutcome* outcome);
HRESULT Solve(const SolveRequest& request, const ServiceAreaSettings& settings, SolveOutcome* outcome);
HRESULT Solve(const SolveRequest& request, const LocationAllocationSettings& settings, SolveOutcome* outcome);
HRESULT Solve(const SolveRequest& request, const VehicleRoutingSettings& settings, SolveOutcome* outcome);

}  // namespace trellion
