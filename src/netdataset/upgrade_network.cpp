/*
 * Upgrades a network dataset in its geodatabase. Validate decodes the input's description and
 * marks networks of the wrong type or of too new a generation. Execute opens the dataset, checks
 * its workspace, runs the upgrade inside a transaction, and then refreshes the description that
 * the output carries.
 */
#include "src/netdataset/upgrade_network.h"

#include "host/api/data_elements.h"
#include "host/api/gp_layers.h"
#include "src/framework/edit_guards.h"

namespace trellion {
namespace {

// Inclusive: generation 3 passes Validate, 4 is marked.
constexpr std::int32_t kLatestGenerationToUpgrade = 3;

HRESULT UpgradeInTransaction(INetworkDataset& network) {
  WorkspaceTransactionScope transaction(network.Workspace().Get());
  RETURN_IF_FAILED(transaction.Status());
  // A failure here returns before Commit, so a half-done upgrade is never committed.
  RETURN_IF_FAILED(network.Upgrade());
  return transaction.Commit();
}

}  // namespace

HRESULT GPTQUpgradeNetwork::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                     IGPMessages& messages) {
  InternalValidate(parameters, update_values, environment, messages);
  ComPtr<IDENetworkDataset> element;
  RETURN_IF_FAILED(DecodeNetwork(parameters, messages, &element));

  const NetworkDefinition& network = element->Definition();
  if (network.type == NetworkType::Service) {
    messages.SetBadParameter(kNetwork, message::kNotANetworkDataset, {parameters[kNetwork].Text()});
    // Returns before the output is derived, unlike the two cases below, which only mark the
    // parameter and let Validate go on to S_OK.
    return ReportError(E_NOTIMPL, messages);
  }
  if (network.type != NetworkType::Geodatabase) {
    messages.SetBadParameter(kNetwork, message::kNotAGeodatabaseNetwork);
  } else if (network.generation > kLatestGenerationToUpgrade) {
    messages.SetBadParameter(kNetwork, message::kNetworkTooNewToUpgrade);
  }
  if (update_values) DeriveOutputFromInput(parameters[kOutput], parameters[kNetwork], messages);
  return S_OK;
}

HRESULT GPTQUpgradeNetwork::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                    IGPEnvironmentManager& /*environment*/, IGPMessages& messages) {
  if (IsCancelled(cancel)) return ReportError(E_ABORT, messages);
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(OpenNetwork(parameters, messages, &network));

  const ComPtr<IWorkspace> workspace = network->Workspace();
  const bool in_geodatabase = workspace->Kind() != WorkspaceType::FileSystem;
  // Validate does not look at the edit state, so it is tested here; a file-system workspace gets
  // the geodatabase message even when it is also being edited.
  if (!in_geodatabase || workspace->IsBeingEdited()) {
    messages.AddError(in_geodatabase ? message::kNotWhileEditing : message::kNotAGeodatabaseNetwork);
    return E_FAIL;
  }
  if (const HRESULT result = UpgradeInTransaction(*network); FAILED(result)) return ReportFailedWork(result, messages);

  // The output was copied from the input, which describes the network as it was.
  if (const auto output = As<IGPLayer>(parameters[kOutput].value))
    output->SetElement(As<IDataElement>(network->Element()));
  return S_OK;
}

}  // namespace trellion
