/*
 * Opens the network to be dissolved and refuses it when it or the output workspace does not
 * qualify. CheckInputNetwork fills the InputNetwork step by step, and CheckOutputWorkspace needs
 * the result, since it derives a name from the edge source. Refusals reach the user as messages or
 * failure texts.
 */
#include "src/dissolve/run/input_network.h"

#include "src/dissolve/edge_source.h"
#include "src/dissolve/messages.h"

namespace trellion::dissolve {
namespace {

HRESULT CheckNetworkNameIsFree(const String& name, IWorkspace& output, IGPMessages& messages) {
  ComPtr<IDataset> existing;
  // Here success is the bad case, since it means that the name is taken. Only kNetworkNotFound
  // shows that it is free; another failure, such as a workspace that cannot be read, is passed on.
  const HRESULT result = output.OpenNetwork(name, &existing);
  if (SUCCEEDED(result)) return ReportNameClash(messages, data_error::kNetworkExists, name);
  if (result != data_error::kNetworkNotFound) return result;
  // The failed open was expected, so its error text must not linger and be taken for that of a
  // later failure.
  ClearErrorInfo();
  return S_OK;
}

HRESULT CheckIsBuilt(InputNetwork& input, IGPMessages& messages) {
  // The query is opened before the state is tested because the element counts below come from it.
  // A stale network only earns a warning and goes on.
  RETURN_IF_FAILED(input.network->OpenQuery(&input.elements));
  if (input.network->State() == BuildState::NeverBuilt) return Refuse(messages, text::kInputNotBuilt);
  // A network that reports as built is not called unbuilt, even when it has nothing to dissolve.
  if (input.elements->ElementCount(ElementType::Edge) == 0 || input.elements->ElementCount(ElementType::Junction) == 0)
    return Refuse(messages, text::kInputHasNoEdges);
  // The junctions that turns need are found in the graph.
  if (input.network->State() == BuildState::Stale)
    messages.AddWarning(message::kNetworkIsStale, {input.network->Name()});
  return S_OK;
}

HRESULT OpenSources(InputNetwork& input, IGPMessages& messages) {
  const NetworkSource* edge_source = nullptr;
  RETURN_IF_FAILED(FindEdgeSource(input.network->Definition(), messages, &edge_source));
  input.edge_source = *edge_source;

  for (const NetworkSource& source : input.network->Definition().sources) {
    ComPtr<IFeatureClass> features;
    RETURN_IF_FAILED(input.network->OpenSource(source.name, &features));
    if (source.type == SourceType::Edge) input.edges = features;
    if (source.type == SourceType::SystemJunction) input.system_junctions = features;
    if (source.type == SourceType::Junction) input.junction_classes.push_back(features);
    if (source.type == SourceType::Turn) input.turn_classes.push_back(features);
  }

  // The count stays 0 when the network has no system junction class, so a missing class and an
  // empty one are refused alike.
  std::int32_t junction_count = 0;
  if (input.system_junctions) RETURN_IF_FAILED(input.system_junctions->RowCount({}, &junction_count));
  return junction_count > 0 ? S_OK : Refuse(messages, text::kNoSystemJunctions);
}

HRESULT FindNameField(InputNetwork& input) {
  const auto& directions = input.edge_source.directions;
  if (!directions || directions->street_names.empty()) return S_OK;
  const FieldDefs fields = input.edges->Fields();
  const std::int32_t index = fields.Find(directions->street_names.front().street_name);
  // A name field that does not exist is no error: name_field stays empty, and chains are traced
  // without it. One that exists but holds numbers, say, fails below.
  if (index == kNoField) return S_OK;

  input.name_field = fields[index].name;
  if (fields[index].type == FieldType::Text) return S_OK;
  return Failure(E_INVALIDARG, Format(u"The street name field %s must hold text.", input.name_field));
}

}  // namespace

HRESULT CheckInputNetwork(INetworkDataset& network, IWorkspace& output, IGPMessages& messages, InputNetwork* input) {
  input->network = &network;
  RETURN_IF_FAILED(CheckNetworkNameIsFree(network.Name(), output, messages));
  // The order matters from here: OpenSources reads the network's definition and fills the edge
  // source and class, from which FindNameField takes the street name field.
  RETURN_IF_FAILED(CheckIsBuilt(*input, messages));
  RETURN_IF_FAILED(OpenSources(*input, messages));
  return FindNameField(*input);
}

HRESULT CheckOutputWorkspace(const InputNetwork& input, IWorkspace& output, IGPMessages& messages) {
  const String overrides = CompanionName(output, input.edge_source, text::kOverrideSuffix);
  if (input.network->Definition().FindSource(overrides)) {
    return Failure(E_INVALIDARG, Concat(u"The network already has a source ", overrides,
                                        u", as a dissolved one does. Dissolve the original network instead."));
  }
  // The output reuses the names of the input's feature dataset, classes and network, so the two
  // cannot share a workspace.
  if (input.network->Workspace()->CatalogPath() == output.CatalogPath())
    return Refuse(messages, text::kOutputIsInputWorkspace);
  return output.Kind() == WorkspaceType::FileSystem ? Refuse(messages, text::kOutputNotAGeodatabase) : S_OK;
}

}  // namespace trellion::dissolve
