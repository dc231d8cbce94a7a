/*
 * Moves the tool's parameters onto the solver before any rows are loaded. The cost attributes are
 * checked first, then the common settings, the ones of this solver and the attribute parameters go
 * on, and a named travel mode is laid over them. The shape of the route lines is chosen last. The
 * way back is `CreateCustomTravelMode`, with which the run describes the solver's settings when
 * they hold no travel mode.
 */
#include "src/services/vehicle_routing/settings.h"

#include <cmath>

#include "src/framework/attribute_parameter_table.h"
#include "src/framework/common_solver_parameters.h"
#include "src/framework/layer_solve.h"
#include "src/framework/network_attributes.h"
#include "src/framework/shared_checks.h"
#include "src/framework/solver_keywords.h"
#include "src/services/vehicle_routing/checks.h"
#include "src/services/vehicle_routing/parameters.h"

namespace trellion::vehicle_routing {
namespace {

constexpr Distance kDefaultSimplification = {10, LinearUnits::Meters};

// Tells the common routine which parameter feeds which setting. The distance attribute goes in as
// an accumulator, and `CreateCustomTravelMode` takes it from there. Unknown restrictions are
// dropped, in step with `UpdateMessages`, which lowers an error on them to a warning.
constexpr CommonSolverParameters kCommonParameters = {
    .impedance = kTimeAttribute,
    .u_turns = kUTurns,
    .restrictions = kRestrictions,
    .accumulators = kDistanceAttribute,
    .hierarchy = kUseHierarchy,
    .drop_unknown_restrictions = true,
};

HRESULT CheckCostAttribute(const Call& call, Parameter index, const NetworkDefinition& network, UnitKind units) {
  if (ValidateParameterListItems(call.parameters, index,
                                 GetNetworkAttributeNameList(network, AttributeUsage::Cost, units)))
    return S_OK;
  return call.Refuse(E_FAIL, message::kUnusableParameter, {GetItemName(call.parameters, index)});
}

HRESULT ApplyOwnParameters(const Call& call, SolverSettings& shared, VehicleRoutingSettings& own) {
  const GPParameters& parameters = call.parameters;
  // Any failure to apply a keyword becomes `E_INVALIDARG`, whatever code it had.
  const auto apply_if_given = [&](Parameter index, const auto& keywords, auto& setting) {
    return FAILED(ApplyKeyword(parameters, index, keywords, setting, call.messages, setting)) ? E_INVALIDARG : S_OK;
  };
  RETURN_IF_FAILED(apply_if_given(kTimeUnits, kTimeUnitKeywords, own.time_units));
  RETURN_IF_FAILED(apply_if_given(kDistanceUnits, kDistanceUnitKeywords, own.distance_units));
  RETURN_IF_FAILED(apply_if_given(kTimeWindowFactor, kImportanceKeywords, own.time_window_factor));
  RETURN_IF_FAILED(apply_if_given(kExcessTransitFactor, kImportanceKeywords, own.excess_transit_factor));
  // Without a date the run uses today at midnight: `floor` cuts the time of day off, so 45000.75
  // days becomes 45000.
  own.default_date = parameters[kDefaultDate].DateTime().value_or(Date{std::floor(LocalNow().days)});
  shared.ignore_invalid_locations = parameters[kIgnoreInvalidOrders].Flag();
  shared.overrides = ParseSolverOverrides(parameters[kOverrides].Text());
  return apply_if_given(kTimeZoneUsage, kTimeZoneUsageKeywords, shared.time.fields_are_utc);
}

HRESULT ApplyAttributeParameters(const Call& call, INetworkContext& context) {
  const GPParameter& table = call.parameters[kAttributeParameters];
  const HRESULT applied =
      ApplyAttributeParameterValuesTable(call.tool.Context(), context, table.value.Get(), call.messages);
  if (SUCCEEDED(applied)) return S_OK;
  // `E_INVALIDARG` is taken to mean a table without the needed fields. Any other failure gets the
  // general message with a text of its own.
  if (applied == E_INVALIDARG) return call.Refuse(applied, message::kParameterTableLacksFields, {table.name});
  // The code's own text speaks of names.
  call.messages.Add({Severity::Error, message::kInvalidOutputName, {table.name}, table.name + u" is not valid."});
  return applied;
}

HRESULT ApplyTravelMode(const Call& call, INetworkContext& context, const NetworkDefinition& network) {
  std::optional<TravelMode> mode;
  RETURN_IF_FAILED(ChooseTravelMode(call.parameters, network, call.messages, &mode));
  if (!mode) return S_OK;
  GPMessage dropped;
  // `S_FALSE` says that restrictions were removed and that `dropped` holds the message, so a plain
  // success adds nothing.
  if (RemoveUnknownRestrictions(mode->restrictions, network, &dropped) == S_FALSE) call.messages.Add(dropped);
  const HRESULT applied = context.Solver()->ApplyTravelMode(&context, *mode);
  if (FAILED(applied)) return RefuseValue(kTravelMode, call.messages, applied);
  // The mode brings its own time attribute, so the parameter is brought into line for whatever
  // reads it later.
  if (!mode->time_attribute.empty()) call.parameters[kTimeAttribute].SetText(mode->time_attribute);
  return S_OK;
}

// Route lines ask for shapes along the network. With directions alone the lines are straight, and
// with neither there is no shape. The tolerance is set only in the first case, to 10 metres when
// none is given.
void ChooseLines(const GPParameters& parameters, SolverSettings& shared, VehicleRoutingSettings& own) {
  if (parameters[kPopulateRouteLines].Flag()) {
    own.line_shape = LineShapeCode::AlongNetworkWithMeasures;
    shared.simplification_tolerance =
        parameters[kSimplificationTolerance].LinearUnit().value_or(kDefaultSimplification);
  } else {
    own.line_shape = parameters[kPopulateDirections].Flag() ? LineShapeCode::Straight : LineShapeCode::None;
  }
}

}  // namespace

HRESULT ApplySolverParameters(const Call& call, INetworkContext& context) {
  const ComPtr<INetworkSolver> solver = context.Solver();
  auto* const own = SettingsOf<VehicleRoutingSettings>(*solver);
  if (!own) return E_UNEXPECTED;
  const ComPtr<IDENetworkDataset> element = context.NetworkElement();
  const NetworkDefinition& network = element->Definition();

  RETURN_IF_FAILED(CheckCostAttribute(call, kTimeAttribute, network, UnitKind::Time));
  RETURN_IF_FAILED(CheckCostAttribute(call, kDistanceAttribute, network, UnitKind::Distance));
  RETURN_IF_FAILED(
      ApplyCommonSolverParameters(call.parameters, kCommonParameters, TimeOfDayUsage::NotUsed, context, call.messages));
  RETURN_IF_FAILED(ApplyOwnParameters(call, solver->Settings(), *own));
  RETURN_IF_FAILED(ApplyAttributeParameters(call, context));
  RETURN_IF_FAILED(ApplyTravelMode(call, context, network));
  // Comes after the travel mode, so its line shape and tolerance hold over any that the mode has
  // set.
  ChooseLines(call.parameters, solver->Settings(), *own);
  return S_OK;
}

NetworkUnits DistanceUnitsFromKeyword(StringView keyword) {
  return kDistanceUnitKeywords.Find(keyword).value_or(NetworkUnits::Unknown);
}

TravelMode CreateCustomTravelMode(const SolverSettings& settings) {
  TravelMode mode = settings.CurrentTravelMode();
  mode.name = kCustomTravelMode;
  mode.time_attribute = settings.impedance;
  // An empty list leaves the distance attribute that `CurrentTravelMode` gave.
  if (!settings.accumulators.empty()) mode.distance_attribute = settings.accumulators.front();
  return mode;
}

}  // namespace trellion::vehicle_routing
