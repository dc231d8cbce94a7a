/*
 * Finds where the features of a table lie on a network and writes the result into fields of that
 * same table. Validate settles the input first, because an input that belongs to an analysis layer
 * brings its own network, and then refreshes what hangs on the network. Execute opens everything
 * and makes the locator before it adds fields, and takes the added fields out again if a later
 * step fails. Both look for the analysis layer through FindInputAnalysisLayer, which replaces the
 * network parameter and supplies the restrictions where it finds one.
 */
#include "src/solve/calculate_locations.h"

#include <algorithm>

#include "platform/clone.h"
#include "platform/files.h"
#include "platform/scope_exit.h"
#include "src/framework/common_solver_parameters.h"
#include "src/framework/layer_input_checks.h"
#include "src/framework/network_attributes.h"
#include "src/framework/network_value.h"
#include "src/framework/search_criteria.h"
#include "src/framework/shared_checks.h"
#include "src/framework/shared_parameters.h"
#include "src/framework/source_locators.h"
#include "src/solve/layer_tool.h"
#include "src/solve/locating.h"
#include "src/solve/location_fields.h"
#include "src/solve/location_writer.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

// These are positions in kParameters. The nine location field rows stand between the match type at
// 4 and the exclude switch, so they take up 5 to 13, and kExcludeRestricted has to come to 14. A
// field row added or removed must be matched by kLocationFieldCount.
enum Parameter {
  kInput,
  kNetwork,
  kTolerance,
  kCriteria,
  kMatchType,
  kExcludeRestricted = kFirstLocationFieldParameter + kLocationFieldCount,
  kQueries,
  kOutput,
  kTravelMode,
};

constexpr FixedList<GeometryType, 4> kShapes = {GeometryType::Point, GeometryType::Polyline, GeometryType::Polygon};
// These lists also serve CheckField, which compares the type of an existing field with those of
// its parameter.
constexpr FixedList<FieldType, 9> kIntegers = {FieldType::Short, FieldType::Long};
constexpr FixedList<FieldType, 9> kReals = {FieldType::Float, FieldType::Double};

constexpr ParameterRow FieldRow(StringView name, Text display_name, FixedList<FieldType, 9> types) {
  return Optional(name, display_name, Type::Field)
      .FieldTypes(types)
      .DependsOn({u"in_point_features"})
      .In(text::kLocationFieldsCategory);
}

constexpr ParameterRow kParameters[] = {
    Required(u"in_point_features", text::kFeaturesToLocate, Type::TableView).Shapes(kShapes),
    CreateInNetworkDatasetParameter(),
    kSearchToleranceRow,
    kSearchCriteriaRow.AsRequired(),
    kMatchTypeRow,
    FieldRow(u"source_ID_field", text::kSourceIdField, kIntegers),
    FieldRow(u"source_OID_field", text::kSourceOidField, kIntegers),
    FieldRow(u"position_field", text::kPositionField, kReals),
    FieldRow(u"side_field", text::kSideField, kIntegers),
    FieldRow(u"snap_X_field", text::kSnapXField, kReals),
    FieldRow(u"snap_Y_field", text::kSnapYField, kReals),
    FieldRow(u"distance_field", text::kDistanceField, kReals),
    FieldRow(u"snap_Z_field", text::kSnapZField, kReals),
    FieldRow(u"location_field", text::kRangesField, {FieldType::Blob}),
    kExcludeRestrictedRow,
    CreateSearchQueryParameter().DependsOn({u"in_network_dataset"}),
    Derived(u"out_point_feature_class", text::kDerivedFeatureClass, Type::TableView).Shapes(kShapes),
    CreateTravelModeParameter(),
};

Distance DefaultTolerance() {
  return {GetDefaultSearchTolerance(ToleranceKind::Maximum, LinearUnits::Meters), LinearUnits::Meters};
}

// Without a table element the result keeps its defaults. Only single points count as is_point;
// multipoints are treated like lines and polygons.
LocatedInput KindOfInput(const ComPtr<IDataElement>& element) {
  const auto table = As<IDETable>(element);
  if (!table) return {};
  return {.is_point = table->Geometry().type == GeometryType::Point,
          .is_shapefile = HasExtension(element->CatalogPath(), u"shp")};
}

/// The output is the input with the location fields.
HRESULT DeriveOutput(GPParameters& parameters) {
  // A deep copy, so that the fields added to the schema below do not show up in the input value.
  RETURN_IF_FAILED(DeepCopy(parameters[kInput].value, &parameters[kOutput].value));
  const auto layer = As<IGPLayer>(parameters[kOutput].value);
  if (const auto table = layer ? As<IDETable>(layer->Element()) : nullptr) {
    FieldDefs fields = table->Fields();
    AddLocationFieldsToSchema(parameters, fields);
    table->SetFields(std::move(fields));
  }
  return S_OK;
}

/// A field that is there already must hold its values whole, and not be one of the user's texts or dates.
GPMessage CheckField(const GPParameter& parameter, const FieldDefs& fields) {
  const std::int32_t index = fields.Find(Trim(parameter.Text()));
  // A name that the table lacks is fine here, since the field is yet to be added.
  if (index == kNoField) return {};
  const FieldType type = fields[index].type;
  if (type == FieldType::ObjectId) return GPMessage::Error(message::kObjectIdAsLocationField);
  const auto takes = [&](FieldType one) { return std::ranges::count(parameter.domain.field_types, one) > 0; };
  // A Double field may take whole numbers, because it holds each 32-bit integer exactly. A Float
  // field may not: 16777217 would become 16777216.
  const bool suits = takes(type) || (takes(FieldType::Long) && type == FieldType::Double);
  return suits ? GPMessage()
               : GPMessage::Error(message::kWrongFieldType, {fields[index].name, String(FieldTypeName(type))});
}

/// Replaces the framework's findings, which would object to the fields that are yet to be added. A field holds one
/// part of a location only, or the parts would overwrite one another.
void CheckFieldNames(const GPParameters& parameters, const IDETable* table, IGPMessages& messages) {
  StringArray taken;
  for (std::int32_t index = kFirstLocationFieldParameter; index < kExcludeRestricted; ++index) {
    const GPParameter& parameter = parameters[index];
    const String name(Trim(parameter.Text()));
    GPMessage finding = table ? CheckField(parameter, table->Fields()) : GPMessage();
    // Of two parameters with the same name the later one is marked, and case makes no difference:
    // SourceID and sourceid are one field. Disabled parameters neither claim a name nor clash with
    // one.
    if (parameter.enabled && !name.empty() && !finding.IsError() && ContainsIgnoringCase(taken, name))
      finding = GPMessage::Error(message::kOutputNameUsedTwice, {name});
    if (parameter.enabled && !name.empty()) taken.push_back(name);
    // Done for an empty finding as well, which is what removes the framework's message.
    messages.Replace(index, finding);
  }
}

// The tolerance applies to points only. An empty one gets the default and loses its message; a
// negative one is an error only while the input is points, and zero passes.
void CheckTolerance(GPParameter& tolerance, bool is_point, IGPMessages& messages) {
  tolerance.enabled = is_point;
  if (tolerance.IsEmpty()) {
    tolerance.Set<IGPLinearUnit>(DefaultTolerance());
    messages.ClearParameterMessage(kTolerance);
  } else if (is_point && tolerance.LinearUnit()->value < 0) {
    messages.SetBadParameter(kTolerance, message::kNegativeSearchTolerance);
  }
}

/// Such a layer's locations are the service's to find.
bool IsOnRoutingService(const ComPtr<INetworkContext>& analysis) {
  return analysis && IsRoutingService(analysis->NetworkElement().Get());
}

/// A route analysis that only tells what the chosen travel mode closes.
HRESULT MakeScratchRoute(const GPParameters& parameters, INetworkDataset& network, IGPMessages& messages,
                         ComPtr<INetworkContext>* context) {
  ComPtr<INetworkSolver> solver;
  RETURN_IF_FAILED(Create(clsid::kRouteSolver, &solver));
  RETURN_IF_FAILED(solver->CreateContext(*network.Element(), u"ScratchRoute", context));
  (*context)->Bind(network);
  return ApplyCommonSolverParameters(parameters, {.travel_mode = kTravelMode}, TimeOfDayUsage::NotUsed, **context,
                                     messages);
}

}  // namespace

GPTQCalculateLocationFields::GPTQCalculateLocationFields(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"CalculateLocations", Packed<kParameters>) {}

HRESULT GPTQCalculateLocationFields::get_ParameterList(GPParameters* parameters) {
  // The base class builds the list first; the default can only be set on a parameter that exists.
  RETURN_IF_FAILED(GPTQFunctionBase::get_ParameterList(parameters));
  (*parameters)[kTolerance].Set<IGPLinearUnit>(DefaultTolerance());
  return S_OK;
}

HRESULT GPTQCalculateLocationFields::Validate(GPParameters& parameters, bool update_values,
                                              IGPEnvironmentManager& environment, IGPMessages& messages) {
  InternalValidate(parameters, update_values, environment, messages);
  // Looks at the messages afresh on each call, so an error set further down, such as the one for
  // shapefiles, closes the later steps that ask again.
  const auto is_usable = [&](Parameter index) { return !messages.Message(index).IsError(); };
  // The criteria list sources of the network and mean nothing without it.
  if (!is_usable(kNetwork)) parameters[kCriteria].value->Empty();

  ComPtr<IDataElement> element;
  if (is_usable(kInput))
    RETURN_IF_FAILED(ReportError(GPUtilities().DecodeDataElement(*parameters[kInput].value, &element), messages));
  LocatedInput input = KindOfInput(element);
  if (input.is_shapefile && !input.is_point) messages.SetBadParameter(kInput, message::kShapefileCannotHoldRanges);
  if (!is_usable(kInput) && !is_usable(kNetwork)) return S_OK;

  ComPtr<IDENetworkDataset> network;
  if (is_usable(kNetwork))
    RETURN_IF_FAILED(
        ReportError(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &network), messages));
  if (is_usable(kInput)) {
    // TakeAltered comes first so that it is called even when values may not be updated.
    // TakeNewInput can replace network with that of the analysis layer, and the steps below then
    // work with that one.
    if (parameters[kInput].TakeAltered() && update_values)
      RETURN_IF_FAILED(ReportError(TakeNewInput(parameters, network, messages), messages));
    if (IsOnRoutingService(FindInputAnalysisLayer(*parameters[kInput].value)))
      messages.SetBadParameter(kInput, message::kNotOnRoutingService);
    // Set only now, because TakeNewInput may have changed the network. SetDefaultLocationFields
    // receives it with the rest of the input's traits.
    input.network_has_z = network && network->Definition().elevation_model == ElevationModel::ZCoordinates;
    SetDefaultLocationFields(parameters, input);
    // The default names must be in place before the output's schema is derived from them. The
    // check of the names comes last, and against the input's own fields, not the output's.
    RETURN_IF_FAILED(ReportError(DeriveOutput(parameters), messages));
    CheckFieldNames(parameters, As<IDETable>(element).Get(), messages);
  }
  CheckTolerance(parameters[kTolerance], input.is_point, messages);

  // Also true when TakeNewInput has just put in the layer's network and marked the parameter as
  // altered, so the input has to be handled before this.
  if (parameters[kNetwork].TakeAltered() && network)
    RETURN_IF_FAILED(ReportError(TakeNewNetwork(parameters, *network, update_values, messages), messages));
  // Reset only after TakeNewNetwork, which reads the flag to tell whether the user's travel mode
  // stays.
  parameters[kTravelMode].altered = false;
  AcceptTravelModeDefinition(parameters, kTravelMode, messages);
  return S_OK;
}

HRESULT GPTQCalculateLocationFields::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                             IGPEnvironmentManager& /*environment*/, IGPMessages& messages) {
  const String name = parameters[kInput].Text();
  ComPtr<IFeatureClass> features;
  if (const HRESULT opened = GPUtilities().Open(*parameters[kInput].value, &features); FAILED(opened)) {
    messages.AddError(message::kCannotOpen, {name});
    return Fail(opened, messages, message::kCannotAddLocationFields);
  }
  const ComPtr<INetworkContext> analysis = FindInputAnalysisLayer(*parameters[kInput].value);
  if (IsOnRoutingService(analysis)) return Fail(E_INVALIDARG, messages, message::kNotOnRoutingService);

  // Everything that can fail before a row is located is tried before the input gains its fields.
  ComPtr<INetworkDataset> network = analysis ? analysis->Network() : nullptr;
  // A layer's own network goes before the parameter, which is read only if there is no layer or it
  // yields no network.
  if (!network)
    RETURN_IF_FAILED(ReportError(
        GetNetworkDatasetFromValue(Context(), parameters[kNetwork].value.Get(), &messages, &network), messages));
  ComPtr<INetworkLocator> locator;
  RETURN_IF_FAILED(MakeLocator(parameters, *network, analysis, messages, &locator));
  RETURN_IF_FAILED(ReportError(
      CheckLocationGeometryAgainstNetwork(features.Get(), network->Element().Get(), network.Get(), &messages),
      messages));
  // A run that fails takes out again the fields that it added.
  ScopeExit remove_fields([&features, earlier = features->Fields()] {
    if (FAILED(RemoveFieldsAddedSince(*features, earlier))) ClearErrorInfo();
  });
  if (const HRESULT added = AddLocationFieldsToInput(parameters, *features, name, cancel, messages); FAILED(added))
    return Fail(added, messages, message::kCannotAddLocationFields);

  RETURN_IF_FAILED(CalculateAndWriteLocations(*this, *features, name, *locator, network->SpatialReference().Get(),
                                              parameters, cancel, messages));
  // From here on the locations are written, and the fields must stay.
  remove_fields.Dismiss();
  // The layer's result was solved from the earlier locations and no longer fits them.
  if (analysis) analysis->DiscardResult();
  return S_OK;
}

// An input belongs to an analysis layer if it lies directly in that layer's home: an input at
// Route/Stops matches a home at Route. The map layers are tried in turn and the first match is
// returned. A layer that cannot be opened is passed over, and the error information left by such
// tries is cleared before null is returned.
ComPtr<INetworkContext> GPTQCalculateLocationFields::FindInputAnalysisLayer(IGPValue& input) {
  const String path = GPUtilities().GetCatalogPath(input);
  for (const String& name : GPUtilities().MapLayerNames()) {
    ComPtr<IMapLayer> layer;
    ComPtr<IFeatureDataset> home;
    ComPtr<INetworkContext> context;
    const auto analysis = SUCCEEDED(GPUtilities().FindMapLayer(name, &layer)) ? As<IAnalysisContext>(layer) : nullptr;
    if (analysis && SUCCEEDED(analysis->OpenHome(&home)) && home->CatalogPath() == ParentPath(path) &&
        SUCCEEDED(analysis->OpenContext(&context)))
      return context;
  }
  ClearErrorInfo();
  return nullptr;
}

HRESULT GPTQCalculateLocationFields::TakeNewInput(GPParameters& parameters, ComPtr<IDENetworkDataset>& network,
                                                  IGPMessages& messages) {
  // Names chosen for the earlier input are dropped together with their altered flags, so that they
  // do not pass for the user's choice in the new one.
  for (std::int32_t index = kFirstLocationFieldParameter; index < kExcludeRestricted; ++index) {
    parameters[index].value->Empty();
    parameters[index].altered = false;
  }
  const ComPtr<INetworkContext> analysis = FindInputAnalysisLayer(*parameters[kInput].value);
  // With an analysis layer both the network and the restrictions come from it, so there is nothing
  // for the user to choose.
  parameters[kNetwork].enabled = parameters[kTravelMode].enabled = !analysis;
  if (!analysis) return S_OK;

  network = analysis->NetworkElement();
  const auto value = As<IGPValue>(network);
  // If the parameter names this network already, it is not marked as altered, and Validate does
  // not fill the search tables again.
  if (!parameters[kNetwork].IsEmpty() && parameters[kNetwork].Is(value->GetAsText())) return S_OK;
  messages.ClearParameterMessage(kNetwork);
  // This flag makes Validate call TakeNewNetwork later in the same pass.
  parameters[kNetwork].altered = true;
  return DeepCopy(value, &parameters[kNetwork].value);
}

HRESULT GPTQCalculateLocationFields::TakeNewNetwork(GPParameters& parameters, IDENetworkDataset& network,
                                                    bool update_values, IGPMessages& messages) {
  if (!CheckNetworkListNotEmpty(&network, kNetwork, messages)) return S_OK;
  ComPtr<IArray> agents;
  const HRESULT listed = Utilities()->CreateLocatorFeatureAgents(&network, true, &agents);
  // Only denied access is reported here. After any failure the search tables stay as they are, but
  // the travel modes are still offered, since they come from the definition.
  if (listed == E_ACCESSDENIED)
    messages.SetBadParameter(kNetwork, message::kCannotOpenNetwork, {parameters[kNetwork].Text()});

  for (const auto& [index, fill] :
       {std::pair(kCriteria, &FillSearchCriteriaValue), {kQueries, &FillSearchQueryValue}}) {
    if (FAILED(listed) || !update_values) break;
    const HRESULT filled =
        fill(Context(), network, *As<IGPValueTable>(parameters[index].value), AgentsOf(agents.Get()));
    // A success replaces the message as well, which removes one left from an earlier network.
    messages.Replace(index, FAILED(filled) ? GPMessage::Error(message::kCannotListSources) : GPMessage());
    RETURN_IF_FAILED(filled);
  }

  GPParameter& travel_mode = parameters[kTravelMode];
  const TravelMode* preset = GetDefaultTravelMode(network.Definition());
  travel_mode.domain.keywords = GetTravelModeNameList(network.Definition());
  // A network without a default travel mode leaves the text empty, unless the user has chosen a
  // mode.
  if (!travel_mode.altered) travel_mode.SetText(preset ? preset->name : String());
  return S_OK;
}

// Starts with locators for the network's sources and lets the two tables of the user change them.
// The search begins at the default first distance for the units of the tolerance and may go as far
// as the tolerance itself. Without a readable tolerance the default one applies.
HRESULT GPTQCalculateLocationFields::ReadSearchSettings(const GPParameters& parameters, INetworkDataset& network,
                                                        IGPMessages& messages, LocatorSettings* settings) {
  ComPtr<IArray> agents;
  if (const HRESULT made = CreateNetworkSourceLocators(&network, true, &agents); FAILED(made)) {
    messages.SetBadParameter(kCriteria, message::kBadSearchCriteria);
    return ReportError(made, messages);
  }
  const Distance tolerance = parameters[kTolerance].LinearUnit().value_or(DefaultTolerance());
  *settings = {
      .agents = AgentsOf(agents.Get()),
      .search_tolerance = GetDefaultSearchTolerance(ToleranceKind::FirstTry, tolerance.units),
      .max_search_tolerance = tolerance.value,
      .tolerance_units = tolerance.units,
      .find_closest = parameters[kMatchType].Flag(true),
      .exclude_restricted = parameters[kExcludeRestricted].Flag(true),
  };

  GPMessage problem;
  bool in_queries = false;
  const HRESULT applied = ApplySearchCriteriaToLocator(Context(), *As<IGPValueTable>(parameters[kCriteria].value),
                                                       As<IGPValueTable>(parameters[kQueries].value).Get(),
                                                       *network.Element(), settings->agents, &problem, &in_queries);
  if (SUCCEEDED(applied)) return S_OK;
  // in_queries tells which of the two tables is at fault, so that the message stands at the right
  // parameter.
  messages.Replace(in_queries ? kQueries : kCriteria, problem);
  return Fail(applied, messages, message::kCannotMakeLocator);
}

// Takes analysis by value, so the scratch route made here stays local. The pointer in Execute
// remains null, and Execute does not take the scratch route for a layer whose result is to be
// discarded.
HRESULT GPTQCalculateLocationFields::MakeLocator(const GPParameters& parameters, INetworkDataset& network,
                                                 ComPtr<INetworkContext> analysis, IGPMessages& messages,
                                                 ComPtr<INetworkLocator>* locator) {
  LocatorSettings settings;
  RETURN_IF_FAILED(ReadSearchSettings(parameters, network, messages, &settings));
  // The scratch route is needed only to know what is closed. If restricted elements may be used,
  // it is not made and the locator is opened without solver settings.
  if (settings.exclude_restricted && !analysis)
    RETURN_IF_FAILED(ReportError(MakeScratchRoute(parameters, network, messages, &analysis), messages));
  const SolverSettings* restrictions = analysis ? &analysis->Solver()->Settings() : nullptr;
  return ReportLocatorFailure(*this, OpenLocator(network, settings, restrictions, locator), kQueries, messages);
}

}  // namespace trellion
