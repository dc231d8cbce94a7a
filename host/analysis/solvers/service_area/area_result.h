#pragma once

#include "host/analysis/solvers/service_area/area_reach.h"
#include "host/api/network_context.h"

namespace trellion::service_area {

/// A result that answers `ITraversalResult`. It keeps no reach, but searches again when it is asked for its elements.
/// Without `overlap`, a street is listed only for the facility whose path there weighs least.
ComPtr<IAnalysisResult> MakeAreaResult(Facilities facilities, bool overlap);

}  // namespace trellion::service_area
