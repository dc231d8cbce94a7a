/*
 * Copies the edges, junctions and turns that a solution travels into two feature classes and a
 * table. While the parameters are edited, UpdateParameters proposes names and describes the
 * outputs, and UpdateMessages reports what would stop a run. Execute then solves the analysis if
 * needed and copies one element type after another to the paths that UpdateParameters put in the
 * derived parameters, so it relies on that call having come first. Solve and copies sit in two
 * edit sessions, which are saved after the last copy.
 */
#include "src/solve/copy_traversed_features.h"

#include "host/api/catalog.h"
#include "platform/files.h"
#include "src/framework/layer_solve.h"
#include "src/framework/output_classes.h"
#include "src/framework/output_workspace.h"
#include "src/framework/parameter_text.h"
#include "src/framework/shared_checks.h"
#include "src/framework/shared_parameters.h"
#include "src/resources/solve_texts.h"
#include "src/solve/traversal_copy.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

// These are positions in kParameters, so the two must change together. Counting starts at 1
// because row 0 is the input layer; kTurns, for example, is 7 and finds the row "turn_table".
enum Parameter { kLocation = 1, kEdgesName, kJunctionsName, kTurnsName, kEdges, kJunctions, kTurns, kOutputLayer };

constexpr ParameterRow kParameters[] = {
    CreateInNetworkAnalysisLayerParameter().Named(u"input_network_analysis_layer"),
    Required(u"output_location", text::kOutputLocation, Type::Workspace).Or(Type::FeatureDataset),
    Required(u"edge_feature_class_name", text::kEdgeClassName, Type::String),
    Required(u"junction_feature_class_name", text::kJunctionClassName, Type::String),
    Required(u"turn_table_name", text::kTurnTableName, Type::String),
    Derived(u"edge_features", text::kTraversedEdges, Type::FeatureClass),
    Derived(u"junction_features", text::kTraversedJunctions, Type::FeatureClass),
    Derived(u"turn_table", text::kTraversedTurns, Type::Table),
    Derived(u"modified_input_network_analysis_layer", text::kModifiedAnalysisLayer, Type::AnalysisLayer),
};

struct Output {
  ElementType type;
  Parameter name;
  Parameter dataset;
  Text default_name;
};

// The order matters to CheckOutputNames: when two outputs share a name, the error goes to the
// later one in this table.
constexpr Output kOutputs[] = {
    {ElementType::Edge, kEdgesName, kEdges, text::kDefaultEdgesName},
    {ElementType::Junction, kJunctionsName, kJunctions, text::kDefaultJunctionsName},
    {ElementType::Turn, kTurnsName, kTurns, text::kDefaultTurnsName},
};

bool KeepsTraversal(AnalysisKind kind) {
  return kind != AnalysisKind::CostMatrix && kind != AnalysisKind::LocationAllocation;
}

bool IsServiceAreaWithoutLines(INetworkSolver& solver) {
  const auto* area = SettingsOf<ServiceAreaSettings>(solver);
  return area && area->line_shape == LineShapeCode::None;
}

/// Why a solve would leave no traversed elements, if it would not.
message::Code CheckTraversalResult(INetworkSolver& solver) {
  const auto* fleet = SettingsOf<VehicleRoutingSettings>(solver);
  if (!KeepsTraversal(solver.Kind())) return message::kNoTraversalResult;
  // Hierarchy and the line shape of a fleet are looked at here, when the tool runs; UpdateMessages
  // tests just the kind and the lines of a service area.
  if (solver.Kind() == AnalysisKind::ServiceArea && solver.Settings().hierarchy.use)
    return message::kNoTraversalWithHierarchy;
  if (fleet && fleet->line_shape == LineShapeCode::None) return message::kNoTraversalWithoutLines;
  return IsServiceAreaWithoutLines(solver) ? message::kServiceAreaLacksLines : message::kNone;
}

/// For a layer value that is not in the map, and so has no solver to ask.
StringArray StoredCostAttributes(IGPTQLayer2& layer) {
  ComPtr<IPropertySet> properties;
  As<IGPTQLayerImpl>(&layer)->get_GenericProperties(&properties);
  if (!properties) return {};
  StringArray attributes = SplitToStringArray(properties->GetProperty(u"Accumulators").Text());
  attributes.insert(attributes.begin(), properties->GetProperty(u"Impedance").Text());
  return attributes;
}

// A name with outer blanks is refused, not trimmed: " Edges" differs from its trimmed form.
// Callers print an empty name as "?" so that the message has something to show.
bool IsBadName(StringView name) {
  return Trim(name) != name || IsInvalidName(name, kInvalidFirstNameCharacters, kInvalidNameCharacters);
}

bool HoldsTable(StringView path) {
  const std::optional<DatasetType> type = DatasetTypeAt(path);
  return type == DatasetType::Table || type == DatasetType::FeatureClass;
}

/// A default name gives way to a dataset that the output could not replace, such as a turn source called "Turns".
void KeepDefaultNameFree(GPParameter& name, StringView preset, StringView folder, const IWorkspace& workspace) {
  if (name.altered || !name.Is(preset)) return;
  // A table or feature class at the output's own path ends the search, since a run may replace it.
  // Otherwise numbers are tried from 1, built on the preset and not on the last try: "Turns",
  // "Turns_1", "Turns_2".
  for (int number = 1; workspace.IsNameTaken(name.Text()) && !HoldsTable(JoinPath(folder, name.Text())); ++number)
    name.SetText(Concat(preset, u"_", ToString(number)));
}

/// The classes of an analysis and the sources of its network, which no output may replace.
StringArray InputPaths(INetworkContext& context) {
  StringArray paths;
  for (const ClassDefinition& definition : context.ClassDefinitions())
    paths.push_back(context.ClassPath(definition.name));
  if (const ComPtr<INetworkDataset> network = context.Network()) {
    // Sources are taken to lie beside the network: for "C:\City.gdb\Streets\Streets_ND", a source
    // "Roads" becomes "C:\City.gdb\Streets\Roads".
    const String path = network->CatalogPath();
    for (const NetworkSource& source : network->Definition().sources)
      paths.push_back(JoinPath(ParentPath(path), source.name));
  }
  return paths;
}

}  // namespace

GPTQCopyTraversedSourceFeatures::GPTQCopyTraversedSourceFeatures(IUnknown* outer)
    : LayerTool(outer, kClass, u"CopyTraversedSourceFeatures", Packed<kParameters>, Generation::Newer) {}

// S_FALSE ends the pass early when the layer cannot be read or the location cannot be opened.
// Empty names have their defaults by then, but the outputs get no new path or fields.
HRESULT GPTQCopyTraversedSourceFeatures::UpdateParameters(GPParameters& parameters,
                                                          IGPEnvironmentManager& environment) {
  if (parameters[kLocation].IsEmpty()) parameters[kLocation].SetText(GetOutputWorkspace(environment));
  for (const Output& output : kOutputs) {
    if (parameters[output.name].IsEmpty()) parameters[output.name].SetText(LoadText(output.default_name));
  }
  ComPtr<IGPTQLayer2> layer;
  if (FAILED(Utilities()->GetTQLayerFromValue(parameters[kLayer].value.Get(), &layer))) return S_FALSE;
  RETURN_IF_FAILED(CopyLayer(*layer, parameters[kOutputLayer]));
  const ComPtr<IDatasetContainer> location = FindLocation(parameters);
  if (!location) return S_FALSE;

  const ComPtr<INetworkContext> context = FindAnalysis(parameters).context;
  // A layer with a live analysis is asked through its solver, so the fields follow its present
  // settings; otherwise the properties stored in the layer have to do.
  const StringArray costs = context ? context->Solver()->Settings().ReportedAttributes() : StoredCostAttributes(*layer);
  const auto network = As<IDEGeoDataset>(NetworkOf(*layer));
  const ComPtr<ISpatialReference> reference = network ? network->SpatialReference() : nullptr;
  const ComPtr<IWorkspace> workspace = location->Workspace();
  for (const Output& output : kOutputs) {
    // A feature dataset is no place for a table without shapes.
    const String folder = output.type == ElementType::Turn ? workspace->CatalogPath() : location->CatalogPath();
    // The name must be settled first, because the path that Execute later writes to is built from
    // it just below.
    KeepDefaultNameFree(parameters[output.name], LoadText(output.default_name), folder, *workspace);
    const ComPtr<IGPValue>& value = parameters[output.dataset].value;
    As<IDataElement>(value)->SetCatalogPath(JoinPath(folder, parameters[output.name].Text()));
    // The fields are described before there are data, through the same BuildCopyFields that
    // CopyElements uses for the real class, so that both are fitted to the workspace alike.
    As<IDETable>(value)->SetFields(
        BuildCopyFields(TraversalFields(output.type, costs, reference.Get()), workspace.Get()));
  }
  return S_OK;
}

HRESULT GPTQCopyTraversedSourceFeatures::UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment,
                                                        IGPMessages& messages) {
  const auto refuse = [&](std::int32_t index, message::Code code) {
    messages.SetBadParameter(index, code);
    return S_OK;
  };
  if (!TestInputParameter(parameters, kLayer, messages)) return S_OK;
  const ComPtr<IGPTQLayer2> layer = DecodeLayer(parameters, messages);
  if (!layer) return S_OK;
  if (IsRoutingService(NetworkOf(*layer).Get())) return refuse(kLayer, message::kNotOnRoutingService);
  // A layer without an analysis has no solver to ask and passes here; Execute repeats these tests
  // through CheckTraversalResult once the analysis is open.
  if (const ComPtr<INetworkContext> context = FindAnalysis(parameters).context) {
    if (!KeepsTraversal(context->Solver()->Kind())) return refuse(kLayer, message::kWrongKindOfAnalysis);
    if (IsServiceAreaWithoutLines(*context->Solver())) return refuse(kLayer, message::kServiceAreaLacksLines);
  }

  const ComPtr<IDatasetContainer> location = FindLocation(parameters);
  if (!location) return S_OK;
  const ComPtr<IWorkspace> workspace = location->Workspace();
  if (workspace->Kind() == WorkspaceType::FileSystem) messages.SetBadParameter(kLocation, message::kWrongWorkspaceType);
  CheckOutputNames(parameters, *workspace, environment.GetOverwriteOutputs(), messages);
  return S_OK;
}

HRESULT GPTQCopyTraversedSourceFeatures::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                                 IGPEnvironmentManager& environment, IGPMessages& messages) {
  Analysis analysis;
  RETURN_IF_FAILED(OpenAnalysis(parameters, messages, &analysis));
  if (const message::Code problem = CheckTraversalResult(*analysis.context->Solver()); problem != message::kNone)
    return Fail(E_FAIL, messages, problem);
  // A run that fails leaves neither its solve nor any of its outputs behind.
  EditSession layer_edits;
  RETURN_IF_FAILED(StartLayerEdits(analysis, messages, &layer_edits));
  // The solve has to fall inside the layer's session, or a later failure could not take it back.
  RETURN_IF_FAILED(EnsureSolved(parameters, analysis, parameters[kOutputLayer], cancel, messages));

  const ComPtr<INetworkContext> solved = EffectiveContext(*analysis.context);
  const auto result = solved ? As<ITraversalResult>(solved->Result()) : nullptr;
  const ComPtr<IDatasetContainer> location = FindLocation(parameters);
  if (!result || !location) return ReportError(E_UNEXPECTED, messages);
  EditSession output_edits;
  if (const HRESULT started = output_edits.Start(*location->Workspace()); FAILED(started))
    return FailToStartEditing(Failure(E_FAIL, TakeErrorInfo(started)), messages);
  // One failed copy returns at once and skips the saves below, so the outputs copied before it are
  // not kept either.
  for (const Output& output : kOutputs) {
    const HRESULT copied = CopyElements(*result, output.type, *parameters[output.dataset].value, *location->Workspace(),
                                        cancel, environment, messages);
    RETURN_IF_FAILED(ReportError(copied, messages));
  }
  // The outputs come before the layer: if they cannot be saved, the function returns while the
  // solve is still unsaved.
  for (EditSession* edits : {&output_edits, &layer_edits})
    if (const HRESULT saved = edits->Save(); FAILED(saved)) return Fail(saved, messages, message::kCannotSaveEdits);
  return S_OK;
}

ComPtr<IDatasetContainer> GPTQCopyTraversedSourceFeatures::FindLocation(const GPParameters& parameters) {
  ComPtr<IDatasetContainer> location;
  // A missing location is an ordinary answer here, not an error, so the error text left by Open is
  // cleared before it can be taken for that of a later failure.
  if (FAILED(GPUtilities().Open(GPUtilities().GetCatalogPath(*parameters[kLocation].value), &location)))
    ClearErrorInfo();
  return location;
}

// The tests form a chain, so an output gets one message at most, and their order decides which:
// bad name, repeated name, dataset at the path, name taken in the workspace.
void GPTQCopyTraversedSourceFeatures::CheckOutputNames(const GPParameters& parameters, const IWorkspace& workspace,
                                                       bool overwrite, IGPMessages& messages) {
  const ComPtr<INetworkContext> context = FindAnalysis(parameters).context;
  const StringArray inputs = context ? InputPaths(*context) : StringArray();
  StringArray accepted;
  for (const Output& output : kOutputs) {
    const String name = parameters[output.name].Text();
    const GPParameter& dataset = parameters[output.dataset];
    if (IsBadName(name)) {
      messages.SetBadParameter(output.name, message::kInvalidDatasetName, {name.empty() ? u"?" : name});
    } else if (ContainsIgnoringCase(accepted, name)) {
      messages.SetBadParameter(output.name, message::kOutputNameUsedTwice, {name});
    } else if (HoldsTable(dataset.Text())) {
      // Overwriting turns the error for an existing dataset into a warning, but not for an input:
      // an old "Edges" may be replaced, while "Roads", if it is a source of the network, stays an
      // error.
      const bool replaces = overwrite && !ContainsIgnoringCase(inputs, dataset.Text());
      messages.Replace(output.name,
                       {replaces ? Severity::Warning : Severity::Error, message::kDatasetExists, {dataset.Text()}});
    } else if (workspace.IsNameTaken(name)) {
      messages.SetBadParameter(output.name, message::kNameTakenInWorkspace, {name});
    }
    // Names are added whether refused or not. The comparison ignores case, so "Trips" followed by
    // "trips" is reported as used twice.
    accepted.push_back(name);
  }
}

HRESULT GPTQCopyTraversedSourceFeatures::CopyElements(ITraversalResult& result, ElementType type, IGPValue& output,
                                                      IWorkspace& workspace, ITrackCancel* cancel,
                                                      IGPEnvironmentManager& environment, IGPMessages& messages) {
  if (const String name(FileName(output.GetAsText())); IsBadName(name)) {
    messages.AddError(message::kInvalidDatasetName, {name.empty() ? u"?" : name});
    return E_INVALIDARG;
  }
  ComPtr<ITable> elements;
  // The elements are fetched before the old output is deleted, so a failure here leaves that
  // output untouched.
  RETURN_IF_FAILED(result.Elements(type, cancel, &elements));

  RETURN_IF_FAILED(GPUtilities().DeleteOutput(output, environment.GetOverwriteOutputs()));
  ComPtr<ITable> copy;
  RETURN_IF_FAILED(CreateOutputClass(output, BuildCopyFields(elements->Fields(), &workspace),
                                     GetOutputCoordinateSystem(environment).Get(), &copy));
  std::int32_t count = 0;
  RETURN_IF_FAILED(CopyTraversedRows(result, *elements, *copy, cancel, &count));
  // An empty result is no failure: the class is made without rows, and the run goes on to the next
  // output.
  if (count == 0) messages.AddWarning(message::kEmptyOutput, {output.GetAsText()});
  return S_OK;
}

}  // namespace trellion
