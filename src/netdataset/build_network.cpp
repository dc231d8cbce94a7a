#include "src/netdataset/build_network.h"

#include <string>
#include <utility>

#include "platform/cancel.h"
#include "platform/files.h"
#include "src/framework/edit_guards.h"
#include "src/framework/layer_input_checks.h"

namespace trellion {
namespace {

/// Joins a build to the cancel tracker and its progressor.
class GPNetBuildProgressor final : public Implements<Unknown, INetworkBuildProgress> {
 public:
  static constexpr ClassIdentity kClass{u"GPNetBuildProgressor", kNullGuid};
  explicit GPNetBuildProgressor(ITrackCancel* cancel)
      : Implements(nullptr, kClass), cancel_(cancel), progress_(cancel, {}, 100) {}

  HRESULT ReportProgress(StringView stage, std::int32_t percent_of_build) override {
    if (const ComPtr<IStepProgressor> progressor = cancel_ ? cancel_->Progressor() : nullptr) {
      progressor->SetMessage(stage);
      progressor->SetPosition(percent_of_build);
    }
    return S_OK;
  }

  HRESULT get_Cancelled(bool* cancelled) override { return Return(cancelled, IsCancelled(cancel_.Get())); }

 private:
  ComPtr<ITrackCancel> cancel_;
  ProgressScope progress_;
};

HRESULT BuildIfBuildable(INetworkDataset& network, ITrackCancel* cancel) {
  return network.Definition().buildable ? network.Build(MakeObject<GPNetBuildProgressor>(cancel).Get()) : S_OK;
}

/// A workspace without room for a change to begin refuses it naming itself alone, before the build begins: the user is
/// told of the network, as a build whose graph file finds no room tells.
HRESULT NameTheNetwork(HRESULT started, const INetworkDataset& network) {
  if (started != data_error::kNoRoom) return started;
  ClearErrorInfo();
  const String workspace = network.Workspace()->CatalogPath();
  return Failure(started, Format(u"Cannot build the network \"%s\" in \"%s\": %s.", network.Name(), workspace,
                                 DiskFullWith(-1, FreeBytesOnDisk(workspace))));
}

// A build that fails has undone what it wrote, and its transaction is undone too rather than committed: committing
// it would write again every page that the build had touched, to the log and then to the database, which on a full
// disk keeps the room that the build took.
HRESULT BuildInTransaction(INetworkDataset& network, ITrackCancel* cancel) {
  WorkspaceTransactionScope transaction(network.Workspace().Get());
  RETURN_IF_FAILED(NameTheNetwork(transaction.Status(), network));
  RETURN_IF_FAILED(BuildIfBuildable(network, cancel));
  return transaction.Commit();
}

HRESULT BuildInEditSession(INetworkDataset& network, ITrackCancel* cancel) {
  EditSession edits;
  RETURN_IF_FAILED(NameTheNetwork(edits.Start(network), network));
  RETURN_IF_FAILED(BuildIfBuildable(network, cancel));
  return edits.Save();
}

void PointOutBuildErrors(const INetworkDataset& network, IGPMessages& messages) {
  const String path = BuildErrorsPath(network.CatalogPath());
  std::string errors;
  if (FAILED(ReadFile(path, &errors))) ClearErrorInfo();
  if (!errors.empty()) messages.AddWarning(message::kBuildErrorsListed, {path});
}

}  // namespace

HRESULT GPTQBuildNetwork::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& /*environment*/,
                                   IGPMessages& messages) {
  ComPtr<IDENetworkDataset> element;
  RETURN_IF_FAILED(DecodeNetwork(parameters, messages, &element));
  const NetworkDefinition& network = element->Definition();
  if (network.type == NetworkType::Service) return ReportError(E_NOTIMPL, messages);
  if (!network.buildable) messages.SetBadParameter(kNetwork, message::kNetworkNotBuildable);
  if (network.type == NetworkType::Shapefile) messages.SetBadParameter(kNetwork, message::kShapefileNetwork);
  if (update_values) DeriveOutputFromInput(parameters[kOutput], parameters[kNetwork], messages);
  return S_OK;
}

HRESULT GPTQBuildNetwork::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                  IGPEnvironmentManager& /*environment*/, IGPMessages& messages) {
  if (IsCancelled(cancel)) return ReportCancelled(messages);
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(OpenNetwork(parameters, messages, &network));

  const bool editing = network->Workspace()->IsBeingEdited();
  if (editing && network->Definition().generation < kThirdSchemaGeneration) {
    messages.AddError(message::kNotWhileEditing);
    return E_FAIL;
  }
  const HRESULT result = editing ? BuildInEditSession(*network, cancel) : BuildInTransaction(*network, cancel);
  if (FAILED(result)) return ReportFailedWork(result, messages);
  PointOutBuildErrors(*network, messages);
  // A network whose template was not checked for this builds all the same, but no layer can be made on it.
  for (const auto& [name, characters] : RefusedAttributeNames(network->Definition()))
    messages.AddWarning(message::kBadAttributeName, {name, characters});
  return S_OK;
}

}  // namespace trellion
