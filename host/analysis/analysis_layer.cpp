/*
 * Keeps a network analysis as a feature dataset in a workspace, together with a small saved record
 * from which its context can be rebuilt. Make checks the name, fills the record from a model
 * context and creates the dataset and its tables within one edit session. After Load, the layer
 * needs Attach before OpenContext, which opens the dataset, then the network or the service's
 * description, and puts the context together. That context is cached and shared by later callers,
 * so Save copies the settings back out of it before it writes the record.
 */
#include "host/analysis/analysis_layer.h"

#include <algorithm>

#include "host/api/catalog.h"
#include "host/api/data_elements.h"
#include "trellion/class_ids.h"
#include "trellion/services_network.h"

namespace trellion {
namespace {

constexpr std::int16_t kLayerFormat = 1;
constexpr std::size_t kLongestHomeName = 100;
constexpr StringView kInsideWorkspace = u"./";

/// Whether the workspace would cut the name of the feature dataset, or of one of the classes in it, short.
bool IsTooLong(StringView name, const std::vector<ClassDefinition>& classes, const IWorkspace& workspace) {
  const auto is_cut = [&](StringView each) { return workspace.ValidTableName(each).size() < each.size(); };
  return is_cut(name) || std::ranges::any_of(classes, [&](const ClassDefinition& each) {
           return is_cut(StoredClassName(name, each.name));
         });
}

/// The layer's name made valid, cut where the names of its classes would not fit otherwise, and numbered when it or
/// the name of one of the classes is taken. A name in letters of several bytes each may have to be cut.
String ChooseHomeName(StringView layer_name, const std::vector<ClassDefinition>& classes, const IWorkspace& workspace) {
  String base = workspace.ValidTableName(layer_name);
  // The first try has no number, so a taken "Route" is followed by "Route2", then "Route3". The
  // base stays as short as an earlier number made it, since a longer suffix leaves no more room.
  for (int number = 1;; ++number) {
    const String suffix = number == 1 ? String() : ToString(number);
    while (base.size() > 1 && IsTooLong(base + suffix, classes, workspace)) {
      base.pop_back();
      // Popping the second half of a surrogate pair leaves a lone first half, 0xD800 to 0xDBFF, at
      // the end, which is no valid text, so it goes too. The size check above leaves one unit for
      // back() to read.
      if ((base.back() & 0xFC00) == 0xD800) base.pop_back();
    }
    const String name = base + suffix;
    const auto is_taken = [&](const ClassDefinition& each) {
      return workspace.IsNameTaken(StoredClassName(name, each.name));
    };
    if (!workspace.IsNameTaken(name) && std::ranges::none_of(classes, is_taken)) return name;
  }
}

String PathFrom(const IWorkspace& workspace, const String& path) {
  // The slash at the end keeps a sibling from matching: with the workspace at "/d/a.gdb",
  // "/d/a.gdb/Net" becomes "./Net", but "/d/a.gdb2/Net" stays whole. OpenNetwork turns the short
  // form back into a full path.
  const String prefix = workspace.CatalogPath() + u'/';
  return path.starts_with(prefix) ? Concat(kInsideWorkspace, path.substr(prefix.size())) : path;
}

}  // namespace

HRESULT AnalysisLayer::Make(INetworkContext& model, StringView name, IWorkspace& workspace, IRoutingService* service) {
  if (!service && !model.Network()) return E_INVALIDARG;
  if (Trim(name).empty() || name.find_first_of(u"/\\") != StringView::npos)
    return Failure(E_INVALIDARG, Concat(u"A layer cannot be called \"", name, u"\". Give it a name without slashes."));
  if (name.size() > kLongestHomeName)
    return Failure(kLayerNameTooLong, Concat(u"A layer's name may have ", ToString(kLongestHomeName), u" characters."));

  workspace_ = &workspace;
  saved_ = {
      .name = String(name),
      .home = ChooseHomeName(name, model.ClassDefinitions(), workspace),
      .network_path = service ? String() : PathFrom(workspace, model.Network()->CatalogPath()),
      .service = service,
      .service_network = service ? model.NetworkElement() : nullptr,
      .solver = model.Solver(),
  };
  // Must come before MakeContext, which gives the new context the locator and directions settings
  // held in saved_.
  TakeSettingsFrom(model);

  EditSession edits;
  RETURN_IF_FAILED(edits.Start(workspace));
  const auto dataset = As<IDEGeoDataset>(model.NetworkElement());
  ComPtr<IFeatureDataset> home;
  RETURN_IF_FAILED(
      workspace.CreateFeatureDataset(saved_.home, dataset ? dataset->SpatialReference().Get() : nullptr, &home));
  // The note holds the layer's name, by which messages name its classes.
  RETURN_IF_FAILED(workspace.WriteDocument(kAnalysisHomeDocument, saved_.home, ToUtf8(saved_.name)));
  if (service) RETURN_IF_FAILED(DescribeService());
  // The model's network is the layer's, and is open already: reading its definition again takes longer than a table.
  MakeContext(*home, model.Network().Get());
  RETURN_IF_FAILED(context_->CreateTables());
  // Reached only when the dataset, the note and the tables were all written; an earlier failure
  // returns without saving the edits.
  return edits.Save();
}

HRESULT AnalysisLayer::OpenContext(ComPtr<INetworkContext>* context) {
  if (context_) return Return(context, context_);

  ComPtr<IFeatureDataset> home;
  RETURN_IF_FAILED(OpenHome(&home));
  ComPtr<INetworkDataset> network;
  // For a service, network stays null, which tells MakeContext to use the stored element instead.
  RETURN_IF_FAILED(saved_.service ? DescribeService() : OpenNetwork(&network));
  MakeContext(*home, network.Get());
  return Return(context, context_);
}

void AnalysisLayer::MakeContext(IFeatureDataset& home, INetworkDataset* network) {
  const ComPtr<IDENetworkDataset> element = network ? network->Element() : saved_.service_network;
  context_ = MakeObject<NetworkContext>(saved_.name, *saved_.solver, *element, &home);
  if (network) context_->Bind(*network);
  context_->Locator() = saved_.locator;
  // The agent keeps its own settings when none were saved, as for a model that had no directions
  // agent.
  if (const auto agent = context_->DirectionsAgent(); agent && saved_.directions)
    agent->Settings() = *saved_.directions;
}

HRESULT AnalysisLayer::OpenHome(ComPtr<IFeatureDataset>* home) {
  // A loaded layer has no workspace until Attach. OpenContext calls this before OpenNetwork, which
  // uses workspace_ without a check.
  return workspace_ ? workspace_->OpenFeatureDataset(saved_.home, home) : E_UNEXPECTED;
}

HRESULT AnalysisLayer::MakeValue(ComPtr<IGPValue>* value) {
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(OpenContext(&context));
  ComPtr<IAnalysisLayerValue> layer_value;
  RETURN_IF_FAILED(Create(clsid::kGPTQLayer, &layer_value));
  RETURN_IF_FAILED(layer_value->DescribeContext(*context, saved_.name));
  return Query(layer_value, value);
}

HRESULT AnalysisLayer::DeleteOwnedData() {
  context_.Reset();
  ComPtr<IFeatureDataset> home;
  const HRESULT opened = OpenHome(&home);
  // A home that is already gone counts as deleted, so a second call succeeds; any other failure to
  // open it is passed on.
  if (opened == data_error::kNotFound) return S_OK;
  RETURN_IF_FAILED(opened);
  RETURN_IF_FAILED(home->Delete());
  return workspace_->DeleteDocument(kAnalysisHomeDocument, saved_.home);
}

StringArray AnalysisLayer::SubLayerNames() {
  StringArray names;
  ComPtr<IFeatureDataset> home;
  if (FAILED(OpenHome(&home))) return names;
  // With an empty class name this gives the part that stands before a class's own name. Cutting it
  // off leaves the name that OpenSubLayer takes.
  const String prefix = StoredClassName(saved_.home, {});
  for (const DatasetEntry& entry : home->Contents()) {
    if (entry.name.starts_with(prefix)) names.push_back(entry.name.substr(prefix.size()));
  }
  return names;
}

HRESULT AnalysisLayer::OpenSubLayer(StringView name, ComPtr<ITable>* table) {
  ComPtr<IFeatureDataset> home;
  RETURN_IF_FAILED(OpenHome(&home));
  return home->OpenTable(StoredClassName(saved_.home, name), table);
}

HRESULT AnalysisLayer::Save(IStream* stream, bool) {
  if (!stream) return E_POINTER;
  // Callers may have changed the settings in the shared context. Without a context, saved_ still
  // holds the ones last loaded or taken.
  if (context_) TakeSettingsFrom(*context_);
  return WriteValues(*stream, kLayerFormat, saved_);
}

HRESULT AnalysisLayer::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::int16_t format = 0;
  RETURN_IF_FAILED(ReadValues(*stream, &format));
  if (format != kLayerFormat) return Failure(E_FAIL, u"The layer was saved by another version of this program.");

  // Read into a local first, so that a failed or damaged stream leaves the layer as it was.
  Saved loaded;
  RETURN_IF_FAILED(ReadValues(*stream, &loaded));
  // Kind and MakeContext dereference the solver without a check.
  if (!loaded.solver) return Failure(E_FAIL, u"The saved layer is damaged.");
  saved_ = std::move(loaded);
  // A context built from the former record would be returned by OpenContext, and its settings
  // would overwrite the loaded ones at the next Save.
  context_.Reset();
  return S_OK;
}

void AnalysisLayer::TakeSettingsFrom(INetworkContext& context) {
  saved_.locator = context.Locator();
  if (const auto agent = context.DirectionsAgent()) saved_.directions = agent->Settings();
}

HRESULT AnalysisLayer::OpenNetwork(ComPtr<INetworkDataset>* network) const {
  const String& saved = saved_.network_path;
  const String path = saved.starts_with(kInsideWorkspace) ? workspace_->CatalogPath() + saved.substr(1) : saved;
  const HRESULT opened = OpenDataset(path, network);
  if (SUCCEEDED(opened)) return S_OK;
  // Whatever became of the network, the layer itself was found.
  return Failure(E_FAIL,
                 Concat(u"The network of the layer ", saved_.name, u" cannot be opened. ", DescribeFailure(opened)));
}

/// A service's element saves nothing, so that of a stored layer is empty until it is filled again.
HRESULT AnalysisLayer::DescribeService() const {
  ComPtr<IDEServicesNetworkDataset> element;
  RETURN_IF_FAILED(Query(saved_.service_network, &element));
  // An element with attributes has been filled already, which spares a request to the service.
  if (!saved_.service_network->Definition().attributes.empty()) return S_OK;

  const RoutingService& service = saved_.service->Value();
  JsonValue description;
  HRESULT result =
      element->FetchServiceInfo(service.portal_url, service.helper_service, service.task, nullptr, &description);
  if (SUCCEEDED(result)) result = element->LoadServiceInfo(description);
  if (SUCCEEDED(result)) return S_OK;
  return Failure(
      result, Concat(u"The routing service of the layer ", saved_.name, u" cannot be used. ", DescribeFailure(result)));
}

HRESULT LayerMaker::MakeLayer(INetworkContext& context, StringView name, IWorkspace& workspace,
                              IRoutingService* service, ComPtr<IAnalysisContext>* layer) {
  const auto made = MakeObject<AnalysisLayer>();
  RETURN_IF_FAILED(made->Make(context, name, workspace, service));
  return Return(layer, made);
}

}  // namespace trellion
