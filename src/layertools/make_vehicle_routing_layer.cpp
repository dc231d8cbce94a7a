#include "src/layertools/make_vehicle_routing_layer.h"

#include "src/framework/network_attributes.h"
#include "src/layertools/older_parameters.h"

namespace trellion {
namespace {

enum Parameter {
  kTimeImpedance = 2,
  kDistanceImpedance,
  kTimeUnits,
  kDistanceUnits,
  kDefaultDate,
  kCapacityCount,
  kTimeWindowFactor,
  kExcessTransitFactor,
  kUTurns,
  kRestrictions,
  kHierarchy,
  kHierarchySettings,
  kPathShape
};

constexpr ParameterRow kParameters[] = {
    CreateInNetworkDatasetParameter(),
    CreateOutNetworkAnalysisLayerNameParameter(),
    Required(u"time_impedance", text::kTimeImpedance, Type::String),
    Optional(u"distance_impedance", text::kDistanceImpedance, Type::String),
    CreateTimeUnitsParameter(),
    CreateDistanceUnitsParameter(/*omit_small_units=*/false),
    Optional(u"default_date", text::kDefaultDate, Type::Date),
    Optional(u"capacity_count", text::kCapacityCount, Type::Long),
    CreateTimeWindowFactorParameter(),
    CreateExcessTransitFactorParameter(),
    kUTurnsRow,
    kRestrictionsRow,
    kHierarchyRow,
    kHierarchySettingsRow,
    kPathShapeRow,
    CreateDerivedLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeVehicleRoutingProblemLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kVehicleRoutingProblemSolver,
    .common = {.u_turns = kUTurns,
               .restrictions = kRestrictions,
               .hierarchy = kHierarchy,
               .hierarchy_settings = kHierarchySettings},
    .date = kDefaultDate,
};

}  // namespace

GPTQCreateVehicleRoutingProblemLayer::GPTQCreateVehicleRoutingProblemLayer(IUnknown* outer)
    : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQCreateVehicleRoutingProblemLayer::ApplyOwnParameters(const GPParameters& parameters,
                                                                 VehicleRoutingSettings& settings,
                                                                 IGPMessages& messages) {
  SharedSettings().impedance = StripQuotesAndTrim(parameters[kTimeImpedance].Text());
  SharedSettings().accumulators = parameters[kDistanceImpedance].Items();
  settings.default_date = parameters[kDefaultDate].DateTime().value_or(settings.default_date);
  settings.capacity_count = parameters[kCapacityCount].Long().value_or(settings.capacity_count);

  const auto apply_if_given = [&](Parameter index, const auto& keywords, auto& setting) {
    return ApplyKeyword(parameters, index, keywords, setting, messages);
  };
  RETURN_IF_FAILED(apply_if_given(kTimeUnits, kTimeUnitKeywords, settings.time_units));
  RETURN_IF_FAILED(apply_if_given(kDistanceUnits, kDistanceUnitKeywords, settings.distance_units));
  RETURN_IF_FAILED(apply_if_given(kTimeWindowFactor, kImportanceKeywords, settings.time_window_factor));
  RETURN_IF_FAILED(apply_if_given(kExcessTransitFactor, kImportanceKeywords, settings.excess_transit_factor));
  return apply_if_given(kPathShape, kPathShapeKeywords, settings.line_shape);
}

void GPTQCreateVehicleRoutingProblemLayer::UpdateOwnParameters(GPParameters& parameters, const SourceState& state) {
  GPParameter& time = parameters[kTimeImpedance];
  GPParameter& distance = parameters[kDistanceImpedance];
  if (!state.network) {
    for (GPParameter* impedance : {&time, &distance}) {
      impedance->domain.keywords.clear();
      impedance->SetText({});
    }
    return;
  }
  if (state.source_altered) {
    time.domain.keywords = GetNetworkAttributeNameList(*state.network, AttributeUsage::Cost, UnitKind::Time);
    distance.domain.keywords = GetNetworkAttributeNameList(*state.network, AttributeUsage::Cost, UnitKind::Distance);
  }
  if (time.IsEmpty() || (state.source_altered && UpdatesValues()))
    time.SetText(ChooseDefaultImpedanceAttribute(*state.network, UnitKind::Time));
}

void GPTQCreateVehicleRoutingProblemLayer::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  RequirePositive(parameters, kCapacityCount, messages);
}

}  // namespace trellion
