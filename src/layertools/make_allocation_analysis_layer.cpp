/*
 * Describes the location-allocation tool that takes a travel mode, and turns its parameters into
 * settings. The enum, the row table and the constants are tied together by position: the constants
 * and the base class find a parameter by its index in the table. ApplyOwnParameters reads the
 * keywords and leaves the dependent numbers to the base class. The time of day is not applied
 * here; its index goes out through the constants, and UsageOfTimeOfDay says what the time means.
 */
#include "src/layertools/make_allocation_analysis_layer.h"

#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"

namespace trellion {
namespace {

// These are indexes into kParameters and must follow its order. Counting starts at 2 because the
// data source and the layer name hold rows 0 and 1; kCutoff is therefore 5 and kAccumulators 14,
// with the output layer after it at 15.
enum Parameter {
  kTravelMode = 2,
  kDirection,
  kProblemType,
  kCutoff,
  kFacilityCount,
  kDecay,
  kDecayParameter,
  kMarketShare,
  kCapacity,
  kTimeOfDay,
  kTimeZone,
  kLineShape,
  kAccumulators
};

constexpr Text kProblem = text::kProblemTypeCategory;

constexpr ParameterRow kParameters[] = {
    CreateNetworkDataSourceParameter(),
    CreateLayerNameParameter(),
    CreateTravelModeParameter(),
    CreateTravelDirectionParameter(TravelDirection::FromFacilities),
    Choice(u"problem_type", text::kProblemType, kProblemTypeKeywords, u"MINIMIZE_IMPEDANCE").In(kProblem),
    CreateCutoffParameter().In(kProblem),
    Optional(u"number_of_facilities_to_find", text::kFacilityCount, Type::Long).Default(u"1").In(kProblem),
    Choice(u"decay_function_type", text::kDecayFunctionType, kDecayKeywords, u"LINEAR").In(kProblem),
    Optional(u"decay_function_parameter_value", text::kDecayFunctionParameter, Type::Double).Default(u"1").In(kProblem),
    Optional(u"target_market_share", text::kTargetMarketShare, Type::Double).Default(u"10").In(kProblem),
    Optional(u"capacity", text::kCapacity, Type::Double).Default(u"1").In(kProblem),
    CreateTimeOfDayParameter(),
    CreateTimeZoneParameter(),
    CreateLineShapeParameter(/*along_network=*/false),
    CreateAccumulateAttributesParameter(),
    CreateOutNetworkAnalysisLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeLocationAllocationAnalysisLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kLocationAllocationSolver,
    .common = {.travel_mode = kTravelMode,
               .accumulators = kAccumulators,
               .time_of_day = kTimeOfDay,
               .time_zone = kTimeZone},
    .date = kTimeOfDay,
    .service = {u"asyncLocationAllocation", u"SolveLocationAllocation"},
};

}  // namespace

// The braces follow the order of Positions, not of the rows: the facility count comes before the
// cutoff here but after it in the table. All are plain integers, so a swapped pair would still
// compile.
GPTQMakeLocationAllocationAnalysisLayer::GPTQMakeLocationAllocationAnalysisLayer(IUnknown* outer)
    : AllocationLayerTool(outer, kClass, kConstants,
                          {kProblemType, kFacilityCount, kCutoff, kDecay, kDecayParameter, kMarketShare, kCapacity}) {}

HRESULT GPTQMakeLocationAllocationAnalysisLayer::ApplyOwnParameters(const GPParameters& parameters,
                                                                    LocationAllocationSettings& settings,
                                                                    IGPMessages& /*messages*/) {
  // No keyword here can make the call fail, unlike in the tool without a travel mode, which
  // returns the error.
  ApplyKeywordIfKnown(parameters[kDirection], kTravelDirectionKeywords, settings.direction);
  ApplyKeywordIfKnown(parameters[kProblemType], kProblemTypeKeywords, settings.problem);
  ApplyKeywordIfKnown(parameters[kDecay], kDecayKeywords, settings.decay);
  ApplyKeywordIfKnown(parameters[kLineShape], kStraightLineKeywords, settings.line_shape);
  // Must come after the problem type and the decay function are applied, since ApplyNumbers picks
  // the numbers by them.
  ApplyNumbers(parameters, settings);
  return S_OK;
}

// The fallback is read from freshly constructed settings, so it follows their default direction
// rather than the default of the parameter row.
TimeOfDayUsage GPTQMakeLocationAllocationAnalysisLayer::UsageOfTimeOfDay(const GPParameters& parameters) const {
  // No direction is the solver's own, as for the layer.
  return UsageForDirection(
      kTravelDirectionKeywords.Find(parameters[kDirection].Text()).value_or(LocationAllocationSettings().direction));
}

}  // namespace trellion
