/*
 * Describes the origin-destination cost matrix tool with an impedance attribute and separate
 * travel settings. The enum, the rows and the constants agree by position. ApplyOwnParameters
 * copies the numbers, converts the path shape and finally writes the time of day to the shared
 * settings, a step that the constants do not cover beyond naming the date row.
 */
#include "src/layertools/make_cost_matrix_layer.h"

#include "src/layertools/older_parameters.h"

namespace trellion {
namespace {

// Follows the order of kParameters from row 2 on: kCutoff is 3, kPathShape 10 and kTimeOfDay 11,
// with the derived layer last at 12. The constants below use the same numbers, so an index out of
// step would read another parameter.
enum Parameter {
  kImpedance = 2,
  kCutoff,
  kDestinationCount,
  kAccumulators,
  kUTurns,
  kRestrictions,
  kHierarchy,
  kHierarchySettings,
  kPathShape,
  kTimeOfDay
};

constexpr ParameterRow kParameters[] = {
    CreateInNetworkDatasetParameter(),
    CreateOutNetworkAnalysisLayerNameParameter(),
    CreateImpedanceAttributeParameter(),
    kDefaultCutoffRow,
    Optional(u"default_number_destinations_to_find", text::kDefaultDestinationCount, Type::Long),
    kAccumulatorsRow,
    kUTurnsRow,
    kRestrictionsRow,
    kHierarchyRow,
    kHierarchySettingsRow,
    kStraightPathShapeRow,
    kTimeOfDayRow.Titled(text::kStartTime),
    CreateDerivedLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeODCostMatrixLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kODCostMatrixSolver,
    .common = {.impedance = kImpedance,
               .u_turns = kUTurns,
               .restrictions = kRestrictions,
               .accumulators = kAccumulators,
               .hierarchy = kHierarchy,
               .hierarchy_settings = kHierarchySettings},
    .date = kTimeOfDay,
};

}  // namespace

GPTQCreateDistanceMatrixLayer::GPTQCreateDistanceMatrixLayer(IUnknown* outer)
    : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQCreateDistanceMatrixLayer::ApplyOwnParameters(const GPParameters& parameters, CostMatrixSettings& settings,
                                                          IGPMessages& messages) {
  settings.cutoff = parameters[kCutoff].Double();
  // Empty input stays empty in both settings, so neither number gets a default here.
  settings.destination_count = parameters[kDestinationCount].Long();
  // On failure the cutoff and the count are already set, but the time is not yet applied.
  RETURN_IF_FAILED(ApplyKeyword(parameters, kPathShape, kStraightLineKeywords, settings.line_shape, messages));
  // There is no usage parameter in this tool, so the usage is fixed as StartTime.
  ApplyTimeOfDay(parameters[kTimeOfDay], TimeOfDayUsage::StartTime, SharedSettings().time);
  return S_OK;
}

void GPTQCreateDistanceMatrixLayer::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  RequirePositive(parameters, kCutoff, messages);
  RequirePositive(parameters, kDestinationCount, messages);
}

}  // namespace trellion
