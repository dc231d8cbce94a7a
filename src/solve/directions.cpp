/*
 * Writes directions for the routes of an analysis to a file, as plain text, XML or HTML, or
 * through a stylesheet of the user's. Validate fits the parameters to the chosen layer: file name,
 * units, language, style and time attributes. Execute solves if needed, puts the parameters into
 * the settings of the layer's directions agent, has the agent generate an XML document, and writes
 * that as it is or transformed. Those settings outlive the run, so Validate can propose them next
 * time; Execute puts the earlier ones back if a later step fails.
 */
#include "src/solve/directions.h"

#include <filesystem>
#include <string>

#include "host/api/xsl_transformer.h"
#include "platform/files.h"
#include "platform/scope_exit.h"
#include "src/framework/directions_settings.h"
#include "src/framework/layer_solve.h"
#include "src/framework/layer_values.h"
#include "src/framework/network_attributes.h"
#include "src/framework/parameter_text.h"
#include "src/framework/shared_parameters.h"
#include "src/resources/solve_texts.h"

namespace trellion {
namespace {

struct FileType {
  StringView extension;
  StringView stylesheet;  ///< Empty for the agent's document as it is.
};

// XML is the form that the agent itself produces, so its row has no stylesheet and Execute writes
// the document directly.
constexpr Keywords<FileType> kFileTypes = {
    {u"TEXT", {u"txt", kPlainTextStylesheet}},
    {u"XML", {u"xml", {}}},
    {u"HTML", {u"html", kHtmlStylesheet}},
};

enum Parameter { kFileType = 1, kFile, kUnits, kReportTime, kTimeAttribute, kLanguage, kStyle, kStylesheet, kOutput };

constexpr ParameterRow kParameters[] = {
    CreateInNetworkAnalysisLayerParameter(),
    Choice(u"file_type", text::kOutputFileType, kFileTypes, u"XML").AsRequired(),
    Required(u"out_directions_file", text::kOutputDirectionsFile, Type::File).Output(),
    Required(u"report_units", text::kReportUnits, Type::String).OneOf(kLengthUnitsKeywords),
    Switch(u"report_time", text::kReportTravelTime, {u"REPORT_TIME", u"NO_REPORT_TIME"}, true),
    Optional(u"time_attribute", text::kDirectionsTimeAttribute, Type::String),
    Optional(u"language", text::kLanguage, Type::String),
    Optional(u"style_name", text::kStyleName, Type::String).OneOf({kPrintedStyle, kNavigationStyle, kWalkingStyle}),
    Optional(u"stylesheet", text::kStylesheet, Type::File).Extensions({u"xsl"}),
    CreateDerivedLayerParameter(),
};

// The answer comes from the sublayers, so it needs no solver. A failed lookup is to be expected
// for one class or the other, hence the error text is cleared at the end.
bool HasRoutes(IGPTQLayer2& layer) {
  ClassDefinition routes;
  const bool found = SUCCEEDED(FindClassSubLayer(analysis_class::kRoutes, layer, &routes)) ||
                     SUCCEEDED(FindClassSubLayer(analysis_class::kClosestFacilityRoutes, layer, &routes));
  ClearErrorInfo();
  return found;
}

// Folders are tried in order: the layer's own, the scratch workspace, the current workspace, then
// the temporary folder. Directions are a plain file and do not belong inside a geodatabase, so a
// scratch workspace "D:\Work\Scratch.gdb" stands for "D:\Work".
String DefaultFolder(StringView layer_name, IGPEnvironmentManager& environment) {
  const String scratch = environment.GetScratchWorkspace();
  const String workspace = environment.GetCurrentWorkspace();
  const bool scratch_is_database = ToLower(scratch).find(u".gdb") != String::npos;
  for (const StringView folder :
       {ParentPath(layer_name), scratch_is_database ? ParentPath(scratch) : scratch, StringView(workspace)}) {
    if (!folder.empty()) return String(folder);
  }
  return TempFolder();
}

/// With a stylesheet the file is the user's to name. Otherwise its extension follows its type.
void UpdateOutputFile(GPParameters& parameters, StringView layer_name, IGPEnvironmentManager& environment) {
  GPParameter& file = parameters[kFile];
  parameters[kFileType].enabled = parameters[kStylesheet].IsEmpty();
  file.domain.extensions.clear();
  if (!parameters[kFileType].enabled) return;

  // With type HTML, a layer "C:\Data\Van.lyr" gives "C:\Data\Van_Directions" here and
  // "C:\Data\Van_Directions.html" at the end. A later change to TEXT swaps just the extension.
  if (file.IsEmpty())
    file.SetText(JoinPath(DefaultFolder(layer_name, environment),
                          Concat(WithoutExtension(FileName(layer_name)), u"_Directions")));
  const std::optional<FileType> type = kFileTypes.Find(parameters[kFileType].Text());
  if (!type) return;
  file.domain.extensions.emplace_back(type->extension);
  // A name whose extension differs only in case, such as "Van.TXT", is kept as the user wrote it.
  if (!HasExtension(file.Text(), type->extension))
    file.SetText(Concat(WithoutExtension(file.Text()), u".", type->extension));
}

/// Routes that keep to time windows are timed by their impedance, and their directions must agree with them.
void OfferTimeAttributes(GPParameter& parameter, INetworkSolver& solver, const NetworkDefinition& network,
                         const DirectionsSettings& settings) {
  const String& impedance = solver.Settings().impedance;
  const auto* route = SettingsOf<RouteSettings>(solver);
  const bool has_windows = solver.Kind() == AnalysisKind::VehicleRouting || (route && route->use_time_windows);
  // The impedance fixes the choice only if it is in time units; with time windows and a distance
  // impedance, the full list is still offered.
  const bool is_fixed = has_windows && IsTimeUnitsAttribute(network, impedance);

  parameter.domain.keywords.clear();
  for (const NetworkAttribute& attribute : network.attributes) {
    // With costs Minutes, TruckMinutes and Length and the impedance TruckMinutes, a route with
    // time windows is offered TruckMinutes alone; without windows it is offered Minutes and
    // TruckMinutes.
    if (is_fixed && !EqualsIgnoringCase(attribute.name, impedance)) continue;
    if (attribute.usage == AttributeUsage::Cost && IsTime(attribute.units))
      parameter.domain.keywords.push_back(attribute.name);
  }
  parameter.SetText(is_fixed || settings.time_attribute.empty() ? impedance : settings.time_attribute);
  // If no attribute can be offered, the text just set has nothing to match in the list, so the
  // value is emptied.
  if (parameter.domain.keywords.empty()) parameter.value->Empty();
  parameter.UpdateValue();
}

/// A newly chosen layer shows the settings that it was last given; otherwise they only fill in what is empty.
HRESULT UpdateSettings(GPParameters& parameters, INetworkContext* context, const NetworkDefinition& network,
                       bool is_new_layer) {
  DirectionsSettings settings;
  RETURN_IF_FAILED(
      SetupDirectionsParameterDomains(context, network, parameters[kLanguage], parameters[kStyle], &settings));
  const auto propose = [&](Parameter index, StringView text) {
    if (is_new_layer || parameters[index].IsEmpty()) parameters[index].SetText(text);
  };
  propose(kUnits, LengthUnitsKeyword(settings.length_units));
  propose(kLanguage, settings.language);
  propose(kStyle, settings.style_name);

  // The time choices are rebuilt just for a new layer, so a pick of the user's survives the passes
  // that follow. They need the solver, hence the test for a context.
  if (is_new_layer && context) {
    parameters[kReportTime].SetFlag(settings.report_time);
    OfferTimeAttributes(parameters[kTimeAttribute], *context->Solver(), network, settings);
  }
  // This must follow the block above, which may have changed the flag.
  parameters[kTimeAttribute].enabled = parameters[kReportTime].Flag();
  // Any language passes. One that the agent lacks gets a warning when the tool runs.
  GPParameter& language = parameters[kLanguage];
  if (!language.domain.FindKeyword(language.Text())) language.domain.keywords.push_back(language.Text());
  return S_OK;
}

/// The agent is the layer's, so the next run starts from these settings. Without travel times the time attribute is
/// not asked for, and the layer keeps its own.
HRESULT ApplySettings(const GPParameters& parameters, IDirectionsAgent& agent, IGPMessages& messages) {
  // This is a reference to the agent's own settings: changes count at once, and if a later step
  // fails, Execute has to undo them.
  DirectionsSettings& settings = agent.Settings();
  settings.length_units = kLengthUnitsKeywords.Find(parameters[kUnits].Text()).value_or(settings.length_units);
  settings.report_time = parameters[kReportTime].Flag();
  if (settings.report_time) settings.time_attribute = StripQuotesAndTrim(parameters[kTimeAttribute].Text());
  return ApplyDirectionsTexts({.language = parameters[kLanguage].Text(), .style_name = parameters[kStyle].Text()},
                              agent, messages);
}

/// Empty when the document is written as it is.
String StylesheetPath(const GPParameters& parameters) {
  // The user's stylesheet wins over the one that goes with the file type. An unknown type yields a
  // default FileType, whose stylesheet is empty, and so is treated like XML.
  if (!parameters[kStylesheet].IsEmpty()) return parameters[kStylesheet].Text();
  const StringView installed = kFileTypes.Find(parameters[kFileType].Text()).value_or(FileType()).stylesheet;
  return installed.empty() ? String() : JoinPath(LibraryFolder(), installed);
}

/// A stylesheet of the user's is an input, never to be replaced by the file that it makes.
bool WritesOverStylesheet(const GPParameters& parameters) {
  if (parameters[kStylesheet].IsEmpty() || parameters[kFile].IsEmpty()) return false;
  const String stylesheet = AbsolutePath(parameters[kStylesheet].Text());
  const String file = AbsolutePath(parameters[kFile].Text());
  std::error_code error;
  // Comparing texts is not enough, as one file can be reached by two paths, for instance through a
  // link. The overload with an error code gives false instead of throwing when the output does not
  // exist yet.
  return stylesheet == file || std::filesystem::equivalent(ToUtf8(stylesheet), ToUtf8(file), error);
}

HRESULT Transform(const std::string& xml, StringView stylesheet, StringView path) {
  const auto transformer = Create<IXslTransformer>(clsid::kXslTransformer);
  return transformer ? transformer->Transform(xml, stylesheet, path) : E_FAIL;
}

}  // namespace

GPTQDirections::GPTQDirections(IUnknown* outer) : LayerTool(outer, kClass, u"Directions", Packed<kParameters>) {}

HRESULT GPTQDirections::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                 IGPMessages& messages) {
  if (!TestInputParameter(parameters, kLayer, messages)) return S_OK;
  // TakeAltered stands first, so it is called whatever the other two conditions say. The result
  // matters because a new layer lets its stored settings replace what the parameters show.
  const bool is_new_layer = parameters[kLayer].TakeAltered() && update_values && !parameters[kLayer].validated;
  const ComPtr<IGPTQLayer2> layer = DecodeLayer(parameters, messages);
  if (!layer) return S_OK;
  const auto refuse_layer = [&](message::Code code) {
    messages.SetBadParameter(kLayer, code);
    return S_OK;
  };
  const ComPtr<IDENetworkDataset> network = NetworkOf(*layer);
  if (!HasRoutes(*layer)) return refuse_layer(message::kWrongKindOfAnalysis);
  if (IsRoutingService(network.Get())) return refuse_layer(message::kNotOnRoutingService);

  // The output layer and the file name are set before the test for directions support, so they are
  // filled in even for a network that lacks it.
  RETURN_IF_FAILED(ReportError(CopyLayer(*layer, parameters[kOutput]), messages));
  UpdateOutputFile(parameters, parameters[kLayer].Text(), environment);
  if (!network || !network->Definition().directions) return refuse_layer(message::kNetworkLacksDirections);
  const Analysis analysis = FindAnalysis(parameters);
  RETURN_IF_FAILED(
      ReportError(UpdateSettings(parameters, analysis.context.Get(), network->Definition(), is_new_layer), messages));
  // This runs after UpdateSettings, which has by then set up the keyword lists and added the
  // user's language to them.
  InternalValidate(parameters, update_values, environment, messages);
  if (WritesOverStylesheet(parameters))
    messages.SetBadParameter(kFile, message::kDatasetExists, {parameters[kFile].Text()});
  return S_OK;
}

HRESULT GPTQDirections::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& /*environment*/,
                                IGPMessages& messages) {
  Analysis analysis;
  RETURN_IF_FAILED(OpenAnalysis(parameters, messages, &analysis));
  const auto* fleet = SettingsOf<VehicleRoutingSettings>(*analysis.context->Solver());
  // Directions need route lines, so a fleet without them is refused before the edit session and
  // the solve.
  if (fleet && fleet->line_shape == LineShapeCode::None)
    return Fail(Failure(E_INVALIDARG, u"The layer makes no route lines. Make it again with a line shape."), messages,
                message::kCannotMakeDirections);
  EditSession edits;
  RETURN_IF_FAILED(StartLayerEdits(analysis, messages, &edits));
  RETURN_IF_FAILED(EnsureSolved(parameters, analysis, parameters[kOutput], cancel, messages));

  const ComPtr<INetworkContext> routes = EffectiveContext(*analysis.context);
  // The routes come from the effective context, but the agent from the layer's own analysis, so
  // that the settings stay with the layer.
  const ComPtr<IDirectionsAgent> agent = analysis.context->DirectionsAgent();
  if (!routes || !agent) return Fail(E_POINTER, messages, message::kNoDirectionsAgent);
  // The layer is stored after a failed run too, and keeps its settings unless these have made directions.
  ScopeExit restore([&agent, earlier = agent->Settings()] { agent->Settings() = earlier; });
  // ApplySettings changes the agent before it can fail, so the copy in `restore` has to be taken
  // first.
  RETURN_IF_FAILED(ReportError(ApplySettings(parameters, *agent, messages), messages));
  std::string xml;
  const HRESULT generated = agent->GenerateDocument(*routes, {}, cancel, &xml);
  if (FAILED(generated)) return Fail(generated, messages, message::kCannotMakeDirections);

  const String path = AbsolutePath(parameters[kFile].Text());
  const String stylesheet = StylesheetPath(parameters);
  const HRESULT written = stylesheet.empty() ? WriteFile(path, xml) : Transform(xml, stylesheet, path);
  if (FAILED(written))
    return Fail(written, messages, stylesheet.empty() ? message::kCannotSaveDirections : message::kCannotMakeDirections);
  // The edits are saved after the file is written, so a failed write returns with the solve
  // unsaved.
  if (const HRESULT saved = edits.Save(); FAILED(saved)) return Fail(saved, messages, message::kCannotSaveEdits);
  // From `restore` down to here, a return puts the old settings back; past this point the new ones
  // stay with the layer.
  restore.Dismiss();
  return S_OK;
}

}  // namespace trellion
