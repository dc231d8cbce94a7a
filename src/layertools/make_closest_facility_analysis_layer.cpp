/*
 * Describes the closest-facility tool that takes a travel mode, and converts its parameters into
 * settings. Positions in the enum link the row table to the constants and the methods. The time of
 * day and time zone are only named in the constants, with UsageOfTimeOfDay supplying their
 * meaning. UpdateOwnParameters enables the usage only beside a time, and CheckOwnParameters tests
 * the two numbers.
 */
#include "src/layertools/make_closest_facility_analysis_layer.h"

#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"

namespace trellion {
namespace {

// Each value is a row number in kParameters, so a row that is added or moved needs the same change
// here. The first two rows have no name; kTravelMode is 2, kTimeUsage 8 and kAccumulators 10.
enum Parameter {
  kTravelMode = 2,
  kDirection,
  kCutoff,
  kFacilityCount,
  kTimeOfDay,
  kTimeZone,
  kTimeUsage,
  kLineShape,
  kAccumulators
};

constexpr ParameterRow kParameters[] = {
    CreateNetworkDataSourceParameter(),
    CreateLayerNameParameter(),
    CreateTravelModeParameter(),
    CreateTravelDirectionParameter(TravelDirection::ToFacilities),
    CreateCutoffParameter(),
    Optional(u"number_of_facilities_to_find", text::kFacilityCount, Type::Long).Default(u"1"),
    CreateTimeOfDayParameter(),
    CreateTimeZoneParameter(),
    CreateTimeOfDayUsageParameter(),
    CreateLineShapeParameter(/*along_network=*/true),
    CreateAccumulateAttributesParameter(),
    CreateOutNetworkAnalysisLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeClosestFacilityAnalysisLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kClosestFacilitySolver,
    .common = {.travel_mode = kTravelMode,
               .accumulators = kAccumulators,
               .time_of_day = kTimeOfDay,
               .time_zone = kTimeZone},
    .date = kTimeOfDay,
    .service = {u"asyncClosestFacility", u"FindClosestFacilities"},
};

}  // namespace

GPTQMakeClosestFacilityAnalysisLayer::GPTQMakeClosestFacilityAnalysisLayer(IUnknown* outer)
    : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQMakeClosestFacilityAnalysisLayer::ApplyOwnParameters(const GPParameters& parameters,
                                                                 ClosestFacilitySettings& settings,
                                                                 IGPMessages& /*messages*/) {
  ApplyKeywordIfKnown(parameters[kDirection], kTravelDirectionKeywords, settings.direction);
  // An empty cutoff stays empty in the settings, whereas an empty facility count becomes 1 on the
  // next line.
  settings.cutoff = parameters[kCutoff].Double();
  settings.facility_count = parameters[kFacilityCount].Long().value_or(1);
  // Takes kLineShapeKeywords, where the location-allocation and cost matrix tools take
  // kStraightLineKeywords.
  ApplyKeywordIfKnown(parameters[kLineShape], kLineShapeKeywords, settings.line_shape);
  return S_OK;
}

TimeOfDayUsage GPTQMakeClosestFacilityAnalysisLayer::UsageOfTimeOfDay(const GPParameters& parameters) const {
  // Empty or unknown text means NotUsed. The enabled flag is not consulted here.
  return kTimeOfDayUsageKeywords.Find(parameters[kTimeUsage].Text()).value_or(TimeOfDayUsage::NotUsed);
}

// Without a time of day the usage has nothing to apply to, so a usage that is given gets a warning that it is not used.
void GPTQMakeClosestFacilityAnalysisLayer::UpdateOwnParameters(GPParameters& parameters, const SourceState&) {
  // Runs on the emptiness of the time alone, so clearing the time disables the usage without
  // erasing the text in it.
  parameters[kTimeUsage].enabled = !parameters[kTimeOfDay].IsEmpty();
}

void GPTQMakeClosestFacilityAnalysisLayer::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  // Both numbers are checked without regard to other parameters, as no choice in this tool
  // switches them off.
  RequirePositive(parameters, kCutoff, messages);
  RequirePositive(parameters, kFacilityCount, messages);
}

}  // namespace trellion
