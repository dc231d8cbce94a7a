#pragma once

#include "host/api/analysis_layer.h"
#include "host/api/gp_messages.h"

namespace trellion {

/// Solves a route, closest-facility or location-allocation layer: submits it as one request, waits for the job, and
/// writes its outputs and directions.
HRESULT SolveThroughRestJob(IAnalysisContext& analysis, IGPMessages& messages, ITrackCancel* cancel);

}  // namespace trellion
