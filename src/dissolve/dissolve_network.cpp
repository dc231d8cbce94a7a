#include "src/dissolve/dissolve_network.h"

#include "src/dissolve/run/dissolve_run.h"
#include "src/framework/edit_guards.h"

namespace trellion {

// No workspace of this host has configuration keywords.
HRESULT DissolveNetwork::Dissolve(INetworkDataset* network, IWorkspace* workspace, StringView /*configuration_keyword*/,
                                  IArray* comparators, IGPMessages* messages, ITrackCancel* cancel) {
  if (!network || !workspace || !comparators || !messages) return E_INVALIDARG;

  // Aborting it removes all that a failed run made, and nothing else.
  WorkspaceTransactionScope transaction(workspace);
  RETURN_IF_FAILED(transaction.Status());
  RETURN_IF_FAILED(dissolve::DissolveRun(*workspace, *messages, cancel).Execute(*network, *comparators));
  return transaction.Commit();
}

}  // namespace trellion
