#pragma once

#include "host/api/analysis_layer.h"
#include "src/framework/tool_base.h"

namespace trellion {

/// Solves a layer as a job of its routing service, and fills the layer's classes with the answer. Runs inside the edit
/// session of the solve, with the run's options on the solver and the directions classes empty.
HRESULT SolveOnRoutingService(GPTQFunctionBase& tool, IAnalysisContext& analysis, ITrackCancel* cancel,
                              IGPEnvironmentManager& environment, IGPMessages& messages);

}  // namespace trellion
