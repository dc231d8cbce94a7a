#pragma once

#include "host/api/analysis_layer.h"
#include "host/api/gp_messages.h"

namespace trellion {

/// Solves a service-area or cost-matrix layer: fills in the inputs that the task itself describes, waits for the job,
/// and replaces the layer's polygons or lines. The input classes are not written back.
HRESULT SolveThroughServerObject(IAnalysisContext& analysis, IGPMessages& messages, ITrackCancel* cancel);

}  // namespace trellion
