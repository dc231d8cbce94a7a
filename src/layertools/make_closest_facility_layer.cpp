/*
 * Describes the closest-facility tool with separate travel settings, and keeps its time usage in
 * step with its time of day. The enum holds the row positions that the constants and methods
 * share. UpdateOwnParameters narrows the usage keywords to those that fit the time and refreshes
 * the value when needed. ApplyOwnParameters later reads the usage and the time together and puts
 * them into the shared settings.
 */
#include "src/layertools/make_closest_facility_layer.h"

#include "src/layertools/older_parameters.h"

namespace trellion {
namespace {

// Must run parallel to kParameters: kImpedance is 2 after the dataset and the layer name, and the
// last two, kTimeOfDay and kTimeUsage, are 12 and 13, just before the derived layer at 14.
enum Parameter {
  kImpedance = 2,
  kDirection,
  kCutoff,
  kFacilityCount,
  kAccumulators,
  kUTurns,
  kRestrictions,
  kHierarchy,
  kHierarchySettings,
  kPathShape,
  kTimeOfDay,
  kTimeUsage
};

constexpr ParameterRow kParameters[] = {
    CreateInNetworkDatasetParameter(),
    CreateOutNetworkAnalysisLayerNameParameter(),
    CreateImpedanceAttributeParameter(),
    CreateTravelFromToParameter(TravelDirection::ToFacilities),
    kDefaultCutoffRow,
    Optional(u"default_number_facilities_to_find", text::kDefaultFacilityCount, Type::Long).Default(u"1"),
    kAccumulatorsRow,
    kUTurnsRow,
    kRestrictionsRow,
    kHierarchyRow,
    kHierarchySettingsRow,
    kPathShapeRow,
    kTimeOfDayRow,
    Choice(u"time_of_day_usage", text::kTimeOfDayUsage, {u"START_TIME", u"END_TIME", u"NOT_USED"}, u"NOT_USED"),
    CreateDerivedLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeClosestFacilityLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kClosestFacilitySolver,
    .common = {.impedance = kImpedance,
               .u_turns = kUTurns,
               .restrictions = kRestrictions,
               .accumulators = kAccumulators,
               .hierarchy = kHierarchy,
               .hierarchy_settings = kHierarchySettings},
    .date = kTimeOfDay,
};

}  // namespace

GPTQCreateClosestFacLayer::GPTQCreateClosestFacLayer(IUnknown* outer) : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQCreateClosestFacLayer::ApplyOwnParameters(const GPParameters& parameters, ClosestFacilitySettings& settings,
                                                      IGPMessages& messages) {
  // A failure here or at the path shape returns at once, before the time of day is written to the
  // shared settings.
  RETURN_IF_FAILED(ApplyKeyword(parameters, kDirection, kTravelFromToKeywords, settings.direction, messages));
  settings.cutoff = parameters[kCutoff].Double();
  settings.facility_count = parameters[kFacilityCount].Long().value_or(1);
  RETURN_IF_FAILED(ApplyKeyword(parameters, kPathShape, kPathShapeKeywords, settings.line_shape, messages));
  // Unlike the two keywords above, an unknown usage is no error but counts as NotUsed.
  const TimeOfDayUsage usage =
      kTimeOfDayUsageKeywords.Find(parameters[kTimeUsage].Text()).value_or(TimeOfDayUsage::NotUsed);
  ApplyTimeOfDay(parameters[kTimeOfDay], usage, SharedSettings().time);
  return S_OK;
}

void GPTQCreateClosestFacLayer::UpdateOwnParameters(GPParameters& parameters, const SourceState&) {
  GPParameter& time_of_day = parameters[kTimeOfDay];
  // A time out of range is treated like no time at all, so it also leaves NOT_USED as the only
  // keyword.
  const bool has_time = !time_of_day.IsEmpty() && !IsTimeOfDayOutOfRange(time_of_day);
  // Replaces the three keywords of the row by those that fit now. This comes before UpdateValue,
  // so that the update meets the new list and not the one for the previous time.
  parameters[kTimeUsage].domain.keywords =
      has_time ? StringArray{u"START_TIME", u"END_TIME"} : StringArray{u"NOT_USED"};
  // Without a time of day there is none to use, so a usage given with none becomes NOT_USED, whenever it is given.
  const bool usage_given = !parameters[kTimeUsage].validated;
  // TakeChanged stands first so that it is called on each pass, even when the second condition
  // alone would decide. A usage given beside a valid, unchanged time is left as it is.
  if (time_of_day.TakeChanged() || (usage_given && !has_time)) parameters[kTimeUsage].UpdateValue();
}

void GPTQCreateClosestFacLayer::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  RequirePositive(parameters, kCutoff, messages);
  RequirePositive(parameters, kFacilityCount, messages);
}

}  // namespace trellion
