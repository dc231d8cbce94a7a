#pragma once

#include "host/api/web.h"
#include "src/solve/service/output_writer.h"

// The outputs of a job that has succeeded, as rows of the layer.
namespace trellion {

/// Writes every class that can be written, and returns the first failure. A class whose output cannot be read stays as
/// it was. `route_ids` receives the layer's ID for each of the service's routes.
HRESULT WriteJobResults(const ServiceJob& job, const ServiceLayer& layer, IGPMessages& messages,
                        ObjectIdMap* route_ids);

/// Downloads the job's route data, and fills the layer's directions classes from it. S_FALSE when there is none.
HRESULT ImportRouteDataDirections(const ServiceJob& job, IAnalysisContext& analysis, const ObjectIdMap& route_ids);

}  // namespace trellion
