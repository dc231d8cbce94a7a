#include "src/solve/service_solve.h"

namespace trellion {

HRESULT SolveOnRoutingService(GPTQFunctionBase&, IAnalysisContext&, ITrackCancel*, IGPEnvironmentManager&,
                              IGPMessages&) {
  return Failure(E_NOTIMPL, u"This build cannot use routing services. Make the layer on a network dataset.");
}

}  // namespace trellion
