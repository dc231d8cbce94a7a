/*
 * Describes the origin-destination cost matrix tool that takes a travel mode, and copies its
 * cutoff, destination count and line shape into the settings. The constants point the framework to
 * the travel mode, accumulators, time and time zone by row position. No parameter depends on
 * another here, so there is a check but no update step.
 */
#include "src/layertools/make_cost_matrix_analysis_layer.h"

#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"

namespace trellion {
namespace {

// Row numbers in kParameters, starting behind the data source and the layer name: kCutoff is 3,
// kDestinationCount 4 and kAccumulators 8. A new row shifts all those after it.
enum Parameter { kTravelMode = 2, kCutoff, kDestinationCount, kTimeOfDay, kTimeZone, kLineShape, kAccumulators };

constexpr ParameterRow kParameters[] = {
    CreateNetworkDataSourceParameter(),
    CreateLayerNameParameter(),
    CreateTravelModeParameter(),
    CreateCutoffParameter(),
    Optional(u"number_of_destinations_to_find", text::kDestinationCount, Type::Long),
    CreateTimeOfDayParameter(),
    CreateTimeZoneParameter(),
    CreateLineShapeParameter(/*along_network=*/false),
    CreateAccumulateAttributesParameter(),
    CreateOutNetworkAnalysisLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeODCostMatrixAnalysisLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kODCostMatrixSolver,
    .common = {.travel_mode = kTravelMode,
               .accumulators = kAccumulators,
               .time_of_day = kTimeOfDay,
               .time_zone = kTimeZone},
    .date = kTimeOfDay,
    .service = {u"asyncODCostMatrix", u"GenerateOriginDestinationCostMatrix"},
};

}  // namespace

GPTQMakeODCostMatrixAnalysisLayer::GPTQMakeODCostMatrixAnalysisLayer(IUnknown* outer)
    : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQMakeODCostMatrixAnalysisLayer::ApplyOwnParameters(const GPParameters& parameters,
                                                              CostMatrixSettings& settings, IGPMessages&) {
  settings.cutoff = parameters[kCutoff].Double();
  // The count stays optional: an empty one is passed on as empty, not turned into 1 as the
  // facility count of the closest-facility tools is.
  settings.destination_count = parameters[kDestinationCount].Long();
  ApplyKeywordIfKnown(parameters[kLineShape], kStraightLineKeywords, settings.line_shape);
  return S_OK;
}

void GPTQMakeODCostMatrixAnalysisLayer::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  // The check reports through `messages` only; ApplyOwnParameters copies both numbers without
  // testing them again.
  RequirePositive(parameters, kCutoff, messages);
  RequirePositive(parameters, kDestinationCount, messages);
}

}  // namespace trellion
