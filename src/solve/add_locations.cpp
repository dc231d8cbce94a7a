/*
 * Declares the parameters for loading rows into an analysis layer and checks them as they change.
 * Validate tests the layer first and then runs a Validation, which copies the input layer to the
 * output parameter and from then on changes that copy alone. Its steps build on one another: the
 * sub-layer gives the target class, the field mappings tell whether rows are placed by location
 * fields or by shape, and that decides which search settings apply. CreateLocatorFromAgents turns
 * the two search tables into agents, both here and when the tool is executed.
 */
#include "src/solve/add_locations.h"

#include <algorithm>

#include "src/framework/layer_values.h"
#include "src/framework/search_criteria.h"
#include "src/framework/shared_parameters.h"
#include "src/solve/locating.h"
#include "src/solve/location_mappings.h"

namespace trellion {
namespace {

// The order must match the Parameter enumeration of the class, since values are fetched by index:
// the layer comes first, then the sub-layer at kLayer + 1, and so on to the derived output layer
// at the end.
constexpr ParameterRow kParameters[] = {
    CreateInNetworkAnalysisLayerParameter(),
    Required(u"sub_layer", text::kSubLayer, Type::String),
    Required(u"in_table", text::kInputLocations, Type::TableView),
    Required(u"field_mappings", text::kFieldMappings, Type::FieldMappings)
        .DependsOn({u"in_table", u"in_network_analysis_layer", u"sub_layer"}),
    kSearchToleranceRow,
    Optional(u"sort_field", text::kSortField, Type::Field)
        .DependsOn({u"in_table"})
        .FieldTypes({FieldType::Short, FieldType::Long, FieldType::Float, FieldType::Double, FieldType::Text,
                     FieldType::Date, FieldType::ObjectId}),
    kSearchCriteriaRow,
    kMatchTypeRow,
    Switch(u"append", text::kAppendLocations, {u"APPEND", u"CLEAR"}, true),
    Switch(u"snap_to_position_along_network", text::kSnapToNetwork, {u"SNAP", u"NO_SNAP"}, false),
    Optional(u"snap_offset", text::kSnapOffset, Type::LinearUnit).Default(u"5 Meters"),
    kExcludeRestrictedRow,
    CreateSearchQueryParameter().DependsOn({u"in_network_analysis_layer"}),
    CreateDerivedLayerParameter(),
};

// Keeps the order of the definitions, so the first input class becomes the default sub-layer in
// ChooseSubLayer. Items that are not class definitions are passed over.
StringArray InputClassNames(IArray& definitions) {
  StringArray names;
  for (const ComPtr<IUnknown>& item : definitions.Items()) {
    const auto definition = As<IAnalysisClassDefinition>(item);
    if (definition && definition->Value().is_input) names.push_back(definition->Value().name);
  }
  return names;
}

// Points and multipoints stand in for one another, so a class of either kind accepts both. None
// gives an empty list, which Run uses when rows are placed by their fields and their shape does
// not matter.
std::vector<GeometryType> ShapesFor(GeometryType type) {
  if (type == GeometryType::Point || type == GeometryType::Multipoint)
    return {GeometryType::Point, GeometryType::Multipoint};
  if (type == GeometryType::None) return {};
  return {type};
}

/// Rows for sources that are gone are dropped and new sources are appended; the others stay as the user left them.
void Reconcile(IGPValueTable& table, const IGPValueTable& fresh) {
  const auto has_source = [](const std::vector<IGPValueTable::Row>& rows, const IGPValueTable::Row& row) {
    return std::ranges::any_of(
        rows, [&](const auto& other) { return EqualsIgnoringCase(other[0]->GetAsText(), row[0]->GetAsText()); });
  };
  // Copied before the table is emptied, as both loops still need the earlier rows. With A and B
  // given and B and C fresh, the first loop puts back B with the user's value, and the second adds
  // C with its fresh one. Names are compared without regard to case.
  const std::vector<IGPValueTable::Row> given = table.Rows();
  table.RemoveAllRows();
  for (const IGPValueTable::Row& row : given) {
    if (has_source(fresh.Rows(), row)) table.AddRow({row[0]->GetAsText(), row[1]->GetAsText()});
  }
  for (const IGPValueTable::Row& row : fresh.Rows()) {
    if (!has_source(given, row)) table.AddRow({row[0]->GetAsText(), row[1]->GetAsText()});
  }
}

}  // namespace

/// One validation of the parameters that hang on the layer. What they say goes into the output layer.
class GPTQAddLocations::Validation {
 public:
  Validation(GPTQAddLocations& tool, GPParameters& parameters, bool update_values, IGPMessages& messages)
      : tool_(tool), parameters_(parameters), update_values_(update_values), messages_(messages) {}

  /// S_FALSE when the layer or the sub-layer is no good, so that there is no point in further checks.
  HRESULT Run() {
    // The altered and changed states are noted separately: an altered layer lets its switches show
    // in the parameters, while a changed one makes the search tables be reconciled.
    const bool layer_altered = parameters_[kLayer].altered;
    const bool layer_changed = parameters_[kLayer].TakeChanged();
    const ComPtr<IGPTQLayer2> input_layer = tool_.DecodeLayer(parameters_, messages_);
    if (!input_layer) return S_FALSE;
    // Copied before any check of the sub-layer, so the output holds the layer even when the run
    // stops there. Every later write goes through layer_, which is the copy.
    RETURN_IF_FAILED(CopyLayer(*input_layer, parameters_[kOutput]));
    RETURN_IF_FAILED(Query(parameters_[kOutput].value, &layer_));

    // Must be asked before ChooseSubLayer, which fills an empty sub-layer with the first name. An
    // empty one counts as altered because it is about to get a value.
    const bool sub_layer_altered = parameters_[kSubLayer].altered || parameters_[kSubLayer].IsEmpty();
    const bool sub_layer_changed = parameters_[kSubLayer].TakeChanged() || sub_layer_altered;
    if (!ChooseSubLayer()) return S_FALSE;
    RETURN_IF_FAILED(FindClassSubLayer(parameters_[kSubLayer].Text(), *layer_, &target_));

    // TakeChanged is the left operand so that it is called even when the sub-layer alone would
    // settle the matter. The same holds for the sub-layer above and the mappings below.
    RETURN_IF_FAILED(CheckMappings(parameters_[kInput].TakeChanged() || sub_layer_changed));
    // Needs uses_location_fields_ from CheckMappings, and sets the enabled states that the next
    // two checks read. Moved up or down, it would have them judge by the states of an earlier
    // validation.
    EnableParameters();
    CheckSnapOffset();
    RETURN_IF_FAILED(UpdateSearchRadius());
    if (!uses_location_fields_) {
      if (layer_changed) RETURN_IF_FAILED(UpdateSearchTables());
      // A newly altered layer shows its own switches in the parameters, but only while values may
      // be updated. Otherwise the match type goes the other way, from the parameter into the
      // layer.
      RETURN_IF_FAILED(layer_altered && update_values_ ? ShowLayerSwitches()
                                                       : layer_->put_FindClosest(parameters_[kMatchType].Flag()));
    }
    if ((parameters_[kMappings].TakeAltered() || sub_layer_altered) && update_values_)
      parameters_[kInput].domain.geometry_types =
          ShapesFor(uses_location_fields_ ? GeometryType::None : target_.ShapeType());
    return S_OK;
  }

 private:
  // Returns false, with a message set, if the layer has no input classes or the chosen name fails
  // the framework's test. Run then stops, as target_ could not be found.
  bool ChooseSubLayer() {
    GPParameter& sub_layer = parameters_[kSubLayer];
    ComPtr<IArray> definitions;
    layer_->get_ClassDefinitions(&definitions);
    sub_layer.domain.keywords = definitions ? InputClassNames(*definitions) : StringArray();
    if (sub_layer.domain.keywords.empty()) {
      messages_.SetBadParameter(kSubLayer, message::kNoSubLayers);
      return false;
    }
    if (sub_layer.IsEmpty()) sub_layer.SetText(sub_layer.domain.keywords.front());
    return tool_.TestInputParameter(parameters_, kSubLayer, messages_);
  }

  // Without an input nothing is checked, and uses_location_fields_ keeps its initial false.
  // Default mappings replace the present ones when there are none, or when the input or the
  // sub-layer changed while values may be updated; edits made for another pair of tables would not
  // fit.
  HRESULT CheckMappings(bool ends_changed) {
    if (parameters_[kInput].IsEmpty()) return S_OK;
    ComPtr<IGPClassFieldMappings> mappings;
    RETURN_IF_FAILED(Query(parameters_[kMappings].value, &mappings));
    if (mappings->Entries().empty() || (update_values_ && ends_changed)) {
      // An input that cannot be opened is reported by the framework's checks.
      ComPtr<IDataElement> element;
      if (FAILED(tool_.GPUtilities().DecodeDataElement(*parameters_[kInput].value, &element))) ClearErrorInfo();
      if (const auto input = As<IDETable>(element)) SetDefaultFieldMappings(target_, input->Fields(), *mappings);
    }

    auto [uses_location_fields, problem] = CheckLocationFieldMappings(*mappings, target_.name);
    uses_location_fields_ = uses_location_fields;
    if (problem.IsEmpty()) return S_OK;
    // While the user is still editing, the problem keeps the severity that the check gave it. In a
    // validation that may not update values it becomes an error.
    if (!update_values_) problem.severity = Severity::Error;
    messages_.Replace(kMappings, problem);
    return S_OK;
  }

  void EnableParameters() {
    const std::int32_t shape = target_.fields.Find(FieldType::Geometry);
    const bool holds_points = target_.ShapeType() == GeometryType::Point;
    const bool locates_points = holds_points && target_.IsLocationClass();
    parameters_[kTolerance].enabled = locates_points && !uses_location_fields_;
    parameters_[kSnap].enabled = locates_points;
    // The offset matters only with snapping on. holds_points stands before the lookup in fields,
    // so shape serves as an index only for a class of points.
    parameters_[kSnapOffset].enabled =
        parameters_[kSnap].Flag() && holds_points && !target_.fields[shape].geometry.has_z;
  }

  /// An offset below zero would put a point on the other side of its edge from the side that its location keeps.
  void CheckSnapOffset() {
    const GPParameter& offset = parameters_[kSnapOffset];
    if (offset.enabled && offset.LinearUnit().value_or(Distance{0, LinearUnits::Meters}).value < 0)
      messages_.BadParameter(kSnapOffset, offset.display_name, u"zero or more");
  }

  // An empty tolerance first takes the layer's radius, and an enabled one is then written back to
  // the layer. Zero is accepted. A negative value gets a message instead, and the layer keeps the
  // radius that it had.
  HRESULT UpdateSearchRadius() {
    GPParameter& tolerance = parameters_[kTolerance];
    ComPtr<IGPLinearUnit> radius;
    RETURN_IF_FAILED(layer_->get_SearchRadius(&radius));
    if (tolerance.IsEmpty() && radius) tolerance.Set<IGPLinearUnit>(radius->Value());

    const std::optional<Distance> distance = tolerance.LinearUnit();
    if (!tolerance.enabled || !distance) return S_OK;
    if (distance->value >= 0)
      return layer_->putref_SearchRadius(CreateScalar<IGPLinearUnit>(clsid::kGPLinearUnit, *distance).Get());
    messages_.SetBadParameter(kTolerance, message::kNegativeSearchTolerance);
    return S_OK;
  }

  // The two tables are reconciled before CreateLocatorFromAgents reads them, so that it meets no
  // row for a source that this network lacks. Without agents or a network the tables stay as they
  // are.
  HRESULT UpdateSearchTables() {
    ComPtr<IArray> list;
    RETURN_IF_FAILED(layer_->get_LocatorFeatureAgents(&list));
    std::vector<LocatorAgent> agents = AgentsOf(list.Get());
    const ComPtr<IDENetworkDataset> network = NetworkOf(*layer_);
    if (agents.empty() || !network) return S_OK;

    RETURN_IF_FAILED(ReconcileSearchCriteria(*network, agents));
    RETURN_IF_FAILED(ReconcileSearchQuery(*network, agents));
    RETURN_IF_FAILED(tool_.CreateLocatorFromAgents(parameters_, *network, agents, messages_));
    return layer_->putref_LocatorFeatureAgents(MakeAgentArray(agents).Get());
  }

  HRESULT ReconcileSearchCriteria(IDENetworkDataset& network, const std::vector<LocatorAgent>& agents) {
    return ReconcileTable(kCriteria, &FillSearchCriteriaValue, network, agents);
  }

  HRESULT ReconcileSearchQuery(IDENetworkDataset& network, const std::vector<LocatorAgent>& agents) {
    return ReconcileTable(kQueries, &FillSearchQueryValue, network, agents);
  }

  // The defaults go into a fresh value of the parameter's own type, never straight into the user's
  // table, which Reconcile then adjusts. If they cannot be listed, the user's rows are left alone
  // and the parameter is marked.
  HRESULT ReconcileTable(Parameter index, decltype(&FillSearchQueryValue) fill, IDENetworkDataset& network,
                         const std::vector<LocatorAgent>& agents) {
    const auto fresh = As<IGPValueTable>(parameters_[index].type->CreateValue());
    if (const HRESULT filled = fill(tool_.Context(), network, *fresh, agents); FAILED(filled)) {
      messages_.SetBadParameter(index, message::kBadSearchCriteria);
      return filled;
    }
    Reconcile(*As<IGPValueTable>(parameters_[index].value), *fresh);
    return S_OK;
  }

  // Both switches are read before either parameter is set, so a failed read leaves the two
  // parameters unchanged.
  HRESULT ShowLayerSwitches() {
    bool find_closest = true;
    bool exclude_restricted = true;
    RETURN_IF_FAILED(layer_->get_FindClosest(&find_closest));
    RETURN_IF_FAILED(layer_->get_ExcludeRestrictedElements(&exclude_restricted));
    parameters_[kMatchType].SetFlag(find_closest);
    parameters_[kExcludeRestricted].SetFlag(exclude_restricted);
    return S_OK;
  }

  GPTQAddLocations& tool_;
  GPParameters& parameters_;
  const bool update_values_;
  IGPMessages& messages_;
  // The copy in the output parameter, not the user's input layer.
  ComPtr<IGPTQLayer2> layer_;
  ClassDefinition target_;
  // Set by CheckMappings. When true, the search radius, the search tables and the match type of
  // the layer are left alone.
  bool uses_location_fields_ = false;
};

GPTQAddLocations::GPTQAddLocations(IUnknown* outer) : LayerTool(outer, kClass, u"AddLocations", Packed<kParameters>) {}

HRESULT GPTQAddLocations::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                   IGPMessages& messages) {
  if (TestInputParameter(parameters, kLayer, messages)) {
    const HRESULT result = Validation(*this, parameters, update_values, messages).Run();
    // S_FALSE lands here too: its message is already set, so the method ends with S_OK and skips
    // the checks below.
    if (result != S_OK) return FAILED(result) ? ReportError(result, messages) : S_OK;
  } else {
    // The sub-layers offered belong to a layer that is no longer usable, so the list and the
    // choice go together.
    parameters[kSubLayer].domain.keywords.clear();
    parameters[kSubLayer].value->Empty();
    if (!update_values) return S_OK;
  }
  if (TestInputParameter(parameters, kInput, messages))
    InternalValidate(parameters, update_values, environment, messages);
  return S_OK;
}

HRESULT GPTQAddLocations::CreateLocatorFromAgents(const GPParameters& parameters, IDENetworkDataset& network,
                                                  std::vector<LocatorAgent>& agents, IGPMessages& messages) {
  ComPtr<IGPValueTable> criteria;
  RETURN_IF_FAILED(Query(parameters[kCriteria].value, &criteria));
  const auto queries = As<IGPValueTable>(parameters[kQueries].value);
  // Copied first, since applying the criteria may take agents out of the list. The loop below
  // needs the full set to find the ones that went.
  const std::vector<LocatorAgent> all = agents;
  GPMessage problem;
  bool in_queries = false;
  const HRESULT applied =
      ApplySearchCriteriaToLocator(Context(), *criteria, queries.Get(), network, agents, &problem, &in_queries);
  if (FAILED(applied)) {
    // The failure is shown at the table that caused it, either the queries or the criteria.
    messages.Replace(in_queries ? kQueries : kCriteria, problem);
    return applied;
  }

  // The layer keeps these agents. Sources left out stay among them, switched off, so that a later load can name them.
  for (LocatorAgent agent : all) {
    const auto is_same = [&](const auto& other) {
      return other.source == agent.source && other.subtype == agent.subtype;
    };
    // Say the agents are Streets and Stations and the criteria leave Streets: Stations is appended
    // with no snapping. The comparison takes the subtype along, since two agents may share a
    // source and differ only there.
    agent.snap = SnapType::None;
    if (std::ranges::none_of(agents, is_same)) agents.push_back(agent);
  }
  return S_OK;
}

}  // namespace trellion
