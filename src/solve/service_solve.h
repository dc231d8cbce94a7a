#pragma once

#include "host/api/analysis_layer.h"
#include "host/api/gp_messages.h"

namespace trellion {

/// Adds an error, and fails, when an input class has more rows than the layer's routing service takes.
HRESULT CheckServiceLimits(INetworkContext& context, IGPMessages& messages);

/// Solves a layer as a job of its routing service, and fills the layer's classes with the answer. Runs inside the edit
/// session of the solve, with the run's options on the solver and the directions classes empty.
HRESULT SolveOnRoutingService(IAnalysisContext& analysis, ITrackCancel* cancel, IGPMessages& messages);

}  // namespace trellion
