/*
 * Describes the location-allocation tool that takes an impedance attribute and separate travel
 * settings in place of a travel mode. The enum gives the position of each parameter in the row
 * table, and the constants and the base class use those positions. ApplyOwnParameters converts the
 * keywords, has the base class copy the numbers that the problem and decay use, and writes the
 * time of day into the shared settings itself.
 */
#include "src/layertools/make_allocation_layer.h"

#include "src/layertools/older_parameters.h"

namespace trellion {
namespace {

// Has to match the order of kParameters, where rows 0 and 1 are the network dataset and the layer
// name. The capacity stands apart from the other problem numbers, at 15 behind the path shape, so
// the numbers do not form one unbroken range.
enum Parameter {
  kImpedance = 2,
  kDirection,
  kProblemType,
  kFacilityCount,
  kCutoff,
  kDecay,
  kDecayParameter,
  kMarketShare,
  kAccumulators,
  kUTurns,
  kRestrictions,
  kHierarchy,
  kPathShape,
  kCapacity,
  kTimeOfDay
};

constexpr ParameterRow kParameters[] = {
    CreateInNetworkDatasetParameter(),
    CreateOutNetworkAnalysisLayerNameParameter(),
    CreateImpedanceAttributeParameter(),
    Choice(u"loc_alloc_from_to", text::kTravelFrom, kDemandDirectionKeywords, u"FACILITY_TO_DEMAND"),
    Choice(u"loc_alloc_problem_type", text::kAllocationProblemType, kProblemTypeKeywords, u"MINIMIZE_IMPEDANCE"),
    Optional(u"number_facilities_to_find", text::kDefaultFacilityCount, Type::Long).Default(u"1"),
    Optional(u"impedance_cutoff", text::kImpedanceCutoff, Type::Double),
    Choice(u"impedance_transformation", text::kImpedanceTransformation, kDecayKeywords, u"LINEAR"),
    Optional(u"impedance_parameter", text::kImpedanceParameter, Type::Double).Default(u"1"),
    Optional(u"target_market_share", text::kTargetMarketShare, Type::Double).Default(u"10"),
    kAccumulatorsRow,
    kUTurnsRow,
    kRestrictionsRow,
    kHierarchyRow,
    kStraightPathShapeRow,
    Optional(u"default_capacity", text::kDefaultCapacity, Type::Double).Default(u"1"),
    kTimeOfDayRow.Titled(text::kStartTime),
    CreateDerivedLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeLocationAllocationLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kLocationAllocationSolver,
    .common = {.impedance = kImpedance,
               .u_turns = kUTurns,
               .restrictions = kRestrictions,
               .accumulators = kAccumulators,
               .hierarchy = kHierarchy},
    .date = kTimeOfDay,
};

}  // namespace

// The order is that of Positions. Here the facility count does come before the cutoff in the table
// too, but kCapacity jumps to 15.
GPTQCreateLocationAllocationLayer::GPTQCreateLocationAllocationLayer(IUnknown* outer)
    : AllocationLayerTool(outer, kClass, kConstants,
                          {kProblemType, kFacilityCount, kCutoff, kDecay, kDecayParameter, kMarketShare, kCapacity}) {}

HRESULT GPTQCreateLocationAllocationLayer::ApplyOwnParameters(const GPParameters& parameters,
                                                              LocationAllocationSettings& settings,
                                                              IGPMessages& messages) {
  // A keyword that cannot be applied ends the method with its error. Nothing is rolled back: when
  // the problem type fails, the direction is already in `settings`.
  RETURN_IF_FAILED(ApplyKeyword(parameters, kDirection, kDemandDirectionKeywords, settings.direction, messages));
  RETURN_IF_FAILED(ApplyKeyword(parameters, kProblemType, kProblemTypeKeywords, settings.problem, messages));
  RETURN_IF_FAILED(ApplyKeyword(parameters, kDecay, kDecayKeywords, settings.decay, messages));
  // Needs the problem and decay set above; with their earlier values it would copy the wrong
  // numbers.
  ApplyNumbers(parameters, settings);
  RETURN_IF_FAILED(ApplyKeyword(parameters, kPathShape, kStraightLineKeywords, settings.line_shape, messages));
  // The time counts as a start time whatever the travel direction is. It goes into the shared
  // settings, not into `settings`.
  ApplyTimeOfDay(parameters[kTimeOfDay], TimeOfDayUsage::StartTime, SharedSettings().time);
  return S_OK;
}

}  // namespace trellion
