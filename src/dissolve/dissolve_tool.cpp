/*
 * Puts the dissolving of a network behind a geoprocessing tool. Validate checks the input network
 * and describes the output without creating it. Execute opens both ends, generates the rules,
 * looks for names already taken and then runs the dissolver in a transaction. Problems are
 * reported through the messages, and the returned code tells the framework whether to go on.
 */
#include "src/dissolve/dissolve_tool.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/api/data_elements.h"
#include "platform/activation.h"
#include "platform/clone.h"
#include "platform/files.h"
#include "src/framework/edit_guards.h"
#include "src/framework/network_value.h"
#include "src/resources/dissolve_texts.h"
#include "src/resources/netdataset_texts.h"

namespace trellion {
namespace {

// These are indexes into kParameters and into the parameters passed to the tool, so both must keep
// the same order.
enum Parameter { kNetwork, kWorkspace, kOutput };

constexpr ParameterRow kParameters[] = {
    Required(u"in_network_dataset", text::kInputNetworkDataset, Type::NetworkDatasetLayer),
    Required(u"out_workspace_location", text::kOutputGeodatabaseWorkspace, Type::Workspace).GeodatabaseOnly(),
    Derived(u"out_network_dataset", text::kOutputNetworkDataset, Type::NetworkDataset),
};

constexpr std::int32_t kNoClassYet = -1;

// The path is lowered first, so the case of the extension does not matter. The text is sought
// anywhere, because a dataset's path goes on after its workspace.
bool IsRemote(StringView catalog_path) {
  const String path = ToLower(catalog_path);
  return path.find(u".bgc") != String::npos || path.find(u".gds") != String::npos;
}

/// Adds an error for the first of the input's names that the output workspace already has.
bool ReportTakenName(const INetworkDataset& network, const IWorkspace& output, IGPMessages& messages) {
  // The order decides which clash is reported when there are several: feature dataset, network,
  // feature classes of the sources, then tables. Each name carries the message that suits its
  // kind.
  std::vector<std::pair<String, Text>> names = {{network.FeatureDataset()->Name(), text::kFeatureDatasetInOutput},
                                                {network.Name(), text::kNetworkInOutput}};
  for (const NetworkSource& source : network.Definition().sources)
    names.emplace_back(source.name, text::kFeatureClassInOutput);
  // Every table of the input's workspace is listed, whether or not it is tied to the network.
  for (const DatasetEntry& entry : network.Workspace()->Contents()) {
    if (entry.type == DatasetType::Table) names.emplace_back(entry.name, text::kTableInOutput);
  }

  const auto taken = std::ranges::find_if(names, [&](const auto& name) { return output.IsNameTaken(name.first); });
  if (taken == names.end()) return false;
  messages.AddText(FormatMessage(taken->second, taken->first), Severity::Error);
  return true;
}

HRESULT GenerateRules(IDENetworkDataset& network, IGPMessages& messages, ComPtr<IArray>* rules) {
  ComPtr<IDissolveNetworkRuleGenerator> generator;
  RETURN_IF_FAILED(Create(clsid::kDissolveNetworkRuleGenerator, &generator));
  return generator->GenerateRules(&network, rules, &messages);
}

HRESULT RunDissolve(INetworkDataset& network, IWorkspace& output, StringView configuration_keyword, IArray& rules,
                    ITrackCancel* cancel, IGPMessages& messages) {
  // The dissolver opens a transaction of its own on the same workspace, inside this one. Returning
  // early leaves this one uncommitted, so a failure at any step here keeps the output unchanged.
  WorkspaceTransactionScope transaction(&output);
  RETURN_IF_FAILED(transaction.Status());
  ComPtr<IDissolveNetwork> dissolver;
  RETURN_IF_FAILED(Create(clsid::kDissolveNetwork, &dissolver));
  RETURN_IF_FAILED(dissolver->Dissolve(&network, &output, configuration_keyword, &rules, &messages, cancel));
  return transaction.Commit();
}

}  // namespace

GPTQDissolveNetwork::GPTQDissolveNetwork(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"DissolveNetwork", Packed<kParameters>) {}

HRESULT GPTQDissolveNetwork::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                      IGPMessages& messages) {
  InternalValidate(parameters, update_values, environment, messages);
  ComPtr<IDENetworkDataset> input;
  // An input that cannot be decoded leaves nothing further to check. S_OK is returned because
  // validation itself ran; the decoder was given the messages to report to.
  if (FAILED(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &input))) return S_OK;

  const NetworkDefinition& network = input->Definition();
  // A service ends in an error code, while the unsuitable networks below only mark the parameter
  // and return S_OK.
  if (network.type == NetworkType::Service) {
    messages.SetBadParameter(kNetwork, message::kNotANetworkDataset, {parameters[kNetwork].Text()});
    return ReportError(E_NOTIMPL, messages);
  }
  if (network.type != NetworkType::Geodatabase || IsRemote(As<IDataElement>(input)->CatalogPath())) {
    messages.SetBadParameter(kNetwork, message::kNotAGeodatabaseNetwork);
  } else if (std::ranges::count(network.sources, SourceType::Edge, &NetworkSource::type) != 1) {
    messages.SetBadParameter(kNetwork, message::kNeedsOneEdgeSource);
  } else {
    return ReportError(DeriveOutput(parameters, input, messages), messages);
  }
  return S_OK;
}

// Fills the output parameter with a description of the network to come, so that later steps can
// refer to it before it exists.
HRESULT GPTQDissolveNetwork::DeriveOutput(GPParameters& parameters, const ComPtr<IDENetworkDataset>& input,
                                          IGPMessages& messages) {
  ComPtr<IDissolveNetworkRuleGenerator> generator;
  ComPtr<IDENetworkDataset> output;
  RETURN_IF_FAILED(Create(clsid::kDissolveNetworkRuleGenerator, &generator));
  // Only a denied access is reported. Any other failure goes on to the fallback below, and its
  // error info is cleared because it has been dealt with.
  if (generator->CreateDissolvedDefinition(input.Get(), nullptr, kNoClassYet, {}, {}, &output) == E_ACCESSDENIED)
    messages.SetBadParameter(kNetwork, message::kCannotOpenNetwork, {parameters[kNetwork].Text()});
  ClearErrorInfo();
  // Without a dissolved definition, a deep copy of the input stands in. It must be a copy, since
  // its path is changed below and the input's must not be.
  if (!output) RETURN_IF_FAILED(DeepCopy(input, &output));

  const auto element = As<IDataElement>(output);
  const String input_path = element->CatalogPath();
  const String workspace = GPUtilities().GetCatalogPath(*parameters[kWorkspace].value);
  // The output keeps the names of the input's feature dataset and network. An input path ending in
  // Roads/Net and a workspace named out give out/Roads/Net.
  const String feature_dataset = JoinPath(workspace, FileName(ParentPath(input_path)));
  // Without a workspace the path is emptied, or the output would still carry the path of the
  // input.
  element->SetCatalogPath(workspace.empty() ? String() : JoinPath(feature_dataset, FileName(input_path)));
  return Query(output, &parameters[kOutput].value);
}

template <class Face>
HRESULT GPTQDissolveNetwork::Open(const String& path, IGPMessages& messages, ComPtr<Face>* object) {
  const HRESULT result = GPUtilities().Open(path, object);
  return FAILED(result) ? Fail(result, messages, message::kCannotOpen, {path}) : S_OK;
}

HRESULT GPTQDissolveNetwork::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                                     IGPMessages& messages) {
  ComPtr<IDENetworkDataset> element;
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(ReportError(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &element), messages));
  RETURN_IF_FAILED(Open(As<IDataElement>(element)->CatalogPath(), messages, &network));
  // Checked before the output is opened or any rule is generated, so an edit session on the input
  // stops the tool early.
  if (network->Workspace()->IsBeingEdited()) {
    messages.AddError(message::kNotWhileEditing);
    return E_FAIL;
  }

  ComPtr<IWorkspace> output;
  ComPtr<IArray> rules;
  RETURN_IF_FAILED(Open(GPUtilities().GetCatalogPath(*parameters[kWorkspace].value), messages, &output));
  RETURN_IF_FAILED(ReportError(GenerateRules(*element, messages, &rules), messages));
  // Checking the names up front lets the user learn of a clash before the long run starts.
  // ReportTakenName names the culprit, and the message here adds that the tool gave up.
  if (ReportTakenName(*network, *output, messages)) {
    messages.AddError(message::kCannotDissolve);
    return E_INVALIDARG;
  }

  const HRESULT result = RunDissolve(*network, *output, environment.GetConfigKeyword(), *rules, cancel, messages);
  // A cancelled run is told apart from a failed one, so the user does not get the message that the
  // network cannot be dissolved.
  if (result == E_ABORT) return ReportCancelled(messages);
  return FAILED(result) ? Fail(result, messages, message::kCannotDissolve) : S_OK;
}

}  // namespace trellion
