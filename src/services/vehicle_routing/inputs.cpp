/*
 * Loads the input tables into the analysis classes and locates their rows on the network.
 * InputLoader first sets the search tolerances, then loads the barriers with a locator that takes
 * in restricted streets, and only then narrows the sources by the where clauses and opens a second
 * locator for orders, depots, routes and the rest. Each table takes the same path through
 * LoadInputClass: decode, map fields, open a cursor, load, report. The order matters because both
 * locators are made from the one set of settings in the context.
 */
#include "src/services/vehicle_routing/inputs.h"

#include <algorithm>

#include "host/api/class_loader.h"
#include "src/framework/search_criteria.h"
#include "src/framework/shared_checks.h"
#include "src/framework/source_locators.h"
#include "src/services/vehicle_routing/field_sets.h"
#include "src/services/vehicle_routing/loaded_classes.h"
#include "src/services/vehicle_routing/parameters.h"

namespace trellion::vehicle_routing {
namespace {

constexpr double kFirstSearchMeters = 50;
constexpr double kDefaultBearingTolerance = 30;

/// Lets an input field give a barrier's amount of an attribute.
void AddAttributeFieldMapping(const ClassDefinition& target, const FieldDefs& input, StringView attribute,
                              StringView input_field, std::vector<FieldMapping>& mappings) {
  // With an impedance named "Minutes", the target field is "Attr_Minutes" and a point barrier
  // fills it from "Additional_Time". Nothing is mapped unless both the class and the input table
  // have their field.
  const String field = Concat(u"Attr_", attribute);
  if (target.fields.Find(field) != kNoField && input.Find(input_field) != kNoField)
    mappings.push_back({field, String(input_field)});
}

std::vector<FieldMapping> MapFields(const ClassDefinition& target, const FieldDefs& input,
                                    const SolverSettings& settings) {
  std::vector<FieldMapping> mappings;
  for (const FieldDef& field : target.fields) {
    if (target.IsMappable(field.name) && input.Find(field.name) != kNoField)
      mappings.push_back({field.name, field.name});
  }
  for (const auto& [class_name, time, distance] : kBarrierCostFields) {
    if (target.name != class_name) continue;
    AddAttributeFieldMapping(target, input, settings.impedance, time, mappings);
    // Only the first accumulated attribute receives the barrier's distance. The check for an empty
    // list has to come first, since front() on an empty vector is undefined.
    if (!settings.accumulators.empty())
      AddAttributeFieldMapping(target, input, settings.accumulators.front(), distance, mappings);
  }
  return mappings;
}

std::optional<LocationFieldNames> LocationFieldsOf(const FieldDefs& input) {
  using namespace location_field;
  const auto has = [&input](StringView field) { return input.Find(field) != kNoField; };
  // The four single fields count only as a full set, and they win over the ranges field when a
  // table has both. A table with three of the four and no ranges yields nothing.
  if (has(kSourceId) && has(kSourceOid) && has(kPosition) && has(kSide))
    return LocationFieldNames{String(kSourceId), String(kSourceOid), String(kPosition), String(kSide)};
  return has(kRanges) ? std::optional(LocationFieldNames{.ranges = String(kRanges)}) : std::nullopt;
}

/// Leaves the agents of the sources that the table names, in its order and with its queries.
HRESULT ApplyFeatureLocatorWhereClauses(IGPValueTable* table, INetworkContext& context) {
  if (!table) return E_INVALIDARG;
  ComPtr<IArray> all;
  RETURN_IF_FAILED(CreateNetworkSourceLocators(context.Network().Get(), /*by_subtype=*/true, &all));
  std::vector<NamedAgent> sources;
  RETURN_IF_FAILED(ListLocatableSourcesForService(*context.Network(), AgentsOf(all.Get()), &sources));

  std::vector<LocatorAgent>& agents = context.Locator().agents;
  // The agents are rebuilt from the table's rows, so a source that no row names is not searched,
  // and an empty table leaves no agents at all. A row whose name matches no source adds nothing,
  // while a source named in two rows is added twice, each time with that row's query.
  agents.clear();
  for (const IGPValueTable::Row& row : table->Rows()) {
    for (const auto& [name, agent] : sources) {
      if (EqualsIgnoringCase(name, row[0]->GetAsText())) agents.emplace_back(agent).query = row[1]->GetAsText();
    }
  }
  return S_OK;
}

class InputLoader {
 public:
  InputLoader(const Call& call, const ServiceLimits& limits, INetworkContext& context)
      : call_(call), parameters_(call.parameters), limits_(limits), context_(context) {}

  HRESULT Load() {
    if (!loader_) return E_UNEXPECTED;
    SetTolerances(context_.Locator());
    RETURN_IF_FAILED(LoadBarriers());
    return LoadFleet();
  }

 private:
  void SetTolerances(LocatorSettings& locator) const {
    if (const std::optional<Distance> reach = parameters_[kSnapTolerance].LinearUnit()) {
      locator.tolerance_units = reach->units;
      locator.max_search_tolerance = reach->value;
    }
    // The first search reaches 50 meters, expressed in the units of the tolerance, but no further
    // than the maximum. For "20 Kilometers" that is min(0.05, 20) = 0.05 kilometers; for "30
    // Meters" it is min(50, 30) = 30 meters. The units must therefore be set before this line.
    locator.search_tolerance = std::min(ConvertLength(kFirstSearchMeters, LinearUnits::Meters, locator.tolerance_units),
                                        locator.max_search_tolerance);
  }

  /// A barrier lies where it is put: on any source, and be that closed.
  HRESULT LoadBarriers() {
    // This has to run before LoadFleet, which replaces the agents by those that the where clauses
    // name.
    RETURN_IF_FAILED(UseLocator(/*exclude_restricted=*/false));
    RETURN_IF_FAILED(LoadInputClass(kPointBarriers, limits_.point_barriers));
    RETURN_IF_FAILED(LoadInputClass(kLineBarriers, limits_.features_under_line_barriers));
    RETURN_IF_FAILED(CheckLineBarrierTypes(context_, call_.messages));
    return LoadInputClass(kPolygonBarriers, limits_.features_under_polygon_barriers);
  }

  HRESULT LoadFleet() {
    // Both steps share one report: if the clauses cannot be applied or the locator cannot be
    // opened with them, the where clause parameter is named as the cause.
    HRESULT result =
        ApplyFeatureLocatorWhereClauses(As<IGPValueTable>(parameters_[kWhereClauses].value).Get(), context_);
    if (SUCCEEDED(result)) result = UseLocator(parameters_[kExcludeRestricted].Flag());
    if (FAILED(result))
      return call_.Refuse(result, message::kUnusableParameter, {GetItemName(parameters_, kWhereClauses)});

    RETURN_IF_FAILED(LoadInputClass(kOrders, limits_.orders));
    RETURN_IF_FAILED(LoadInputClass(kDepots));
    RETURN_IF_FAILED(LoadInputClass(kRoutes, limits_.routes));
    RETURN_IF_FAILED(LoadInputClass(kBreaks));
    // Route zones are used only when spatial clustering is off. If clustering is on and zones were
    // given all the same, they are skipped with a warning rather than an error.
    if (!parameters_[kClusterRoutes].Flag(true)) {
      RETURN_IF_FAILED(LoadInputClass(kRouteZones));
    } else if (!parameters_[kRouteZones].Text().empty()) {
      call_.messages.SetWarningParameter(kRouteZones, message::kValueNotUsed);
    }
    RETURN_IF_FAILED(LoadInputClass(kRouteRenewals));
    return LoadInputClass(kOrderPairs);
  }

  // Replaces locator_, which OptionsFor hands to each later load. A change to the locator settings
  // takes effect only once this has been called again.
  HRESULT UseLocator(bool exclude_restricted) {
    context_.Locator().exclude_restricted = exclude_restricted;
    return OpenLocator(*context_.Network(), context_.Locator(), &context_.Solver()->Settings(), &locator_);
  }

  HRESULT LoadInputClass(Parameter index, std::int32_t limit = kNoLimit) {
    if (parameters_[index].IsEmpty()) return S_OK;
    ComPtr<ITable> input;
    RETURN_IF_FAILED(call_.tool.GPUtilities().DecodeTableView(*parameters_[index].value, &input));
    ClassDefinition target;
    // The result of the search is used without a test for the end, so a parameter passed to this
    // method must have an entry in kInputs.
    RETURN_IF_FAILED(
        context_.FindClassDefinition(std::ranges::find(kInputs, index, &Input::parameter)->class_name, &target));

    LoadOptions options = OptionsFor(target, input->Fields());
    options.limit = limit;
    ComPtr<ICursor> rows;
    RETURN_IF_FAILED(OpenInputRowCursor(*input, {}, Recycling::On, &rows, &options.expected_rows));
    LoadCounts counts;
    const HRESULT loaded = loader_->Load(context_, target.name, *rows, options, call_.cancel, &counts);
    if (SUCCEEDED(loaded)) ReportChangedValues(counts, call_.messages);
    // A cancelled load is passed on without a message, so that stopping the tool does not read as
    // an error in the data.
    if (SUCCEEDED(loaded) || loaded == E_ABORT) return loaded;
    GPMessage error =
        GPMessage::Error(target.name.ends_with(u"Barriers") ? message::kBarriersNotLoaded : message::kInputNotLoaded,
                         {target.name, ToString(limit)});
    // Without a limit, the number put into the message would be the kNoLimit marker, so a plain
    // text takes its place.
    if (limit == kNoLimit) error.text = Concat(u"The ", target.name, u" cannot be loaded.");
    call_.messages.Add(std::move(error));
    return loaded;
  }

  LoadOptions OptionsFor(const ClassDefinition& target, const FieldDefs& input) const {
    LoadOptions options{MapFields(target, input, context_.Solver()->Settings()), locator_};
    if (!parameters_[kIgnoreLocationFields].Flag()) options.location_fields = LocationFieldsOf(input);
    if (input.Find(u"Bearing") != kNoField) options.default_bearing_tolerance = kDefaultBearingTolerance;
    return options;
  }

  // The call, limits and context are held by reference and must outlive the loader. LoadInputs
  // meets this by creating and using it within one expression.
  const Call& call_;
  const GPParameters& parameters_;
  const ServiceLimits& limits_;
  INetworkContext& context_;
  ComPtr<IClassLoader> loader_ = Create<IClassLoader>(clsid::kClassLoader);
  ComPtr<INetworkLocator> locator_;
};

}  // namespace

HRESULT LoadInputs(const Call& call, const ServiceLimits& limits, INetworkContext& context) {
  return InputLoader(call, limits, context).Load();
}

}  // namespace trellion::vehicle_routing
