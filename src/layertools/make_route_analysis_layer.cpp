/*
 * Describes a route layer tool in constant tables and turns its own parameters into RouteSettings.
 * The rows and the positions in kConstants tell the base class which parameters there are and
 * where the common ones stand. Execute switches time windows off and then hands over to the base,
 * while ApplyOwnParameters writes the stop order, start time and line shape.
 */
#include "src/layertools/make_route_analysis_layer.h"

#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"

namespace trellion {
namespace {

// Starts at 2 because rows 0 and 1 hold the data source and the layer name; kAccumulators is
// therefore 7.
enum Parameter { kTravelMode = 2, kSequence, kTimeOfDay, kTimeZone, kLineShape, kAccumulators };

constexpr StringView kKeepOrder = u"USE_CURRENT_ORDER";
// The two keywords with {} fix neither end of the route. They differ only through the test against
// kKeepOrder in ApplyOwnParameters.
constexpr Keywords<KeptStops> kSequenceKeywords = {
    {kKeepOrder, {}},
    {u"FIND_BEST_ORDER", {}},
    {u"PRESERVE_BOTH", {true, true}},
    {u"PRESERVE_FIRST", {.first = true}},
    {u"PRESERVE_LAST", {.last = true}},
};

constexpr ParameterRow kParameters[] = {
    CreateNetworkDataSourceParameter(),
    CreateLayerNameParameter(),
    CreateTravelModeParameter(),
    Choice(u"sequence", text::kSequence, kSequenceKeywords, kKeepOrder),
    CreateTimeOfDayParameter(),
    CreateTimeZoneParameter(),
    CreateLineShapeParameter(/*along_network=*/true),
    CreateAccumulateAttributesParameter(),
    CreateOutNetworkAnalysisLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeRouteAnalysisLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kRouteSolver,
    .common = {.travel_mode = kTravelMode, .accumulators = kAccumulators, .time_zone = kTimeZone},
    .date = kTimeOfDay,
    .service = {u"asyncRoute", u"FindRoutes"},
};

}  // namespace

GPTQMakeRouteAnalysisLayer::GPTQMakeRouteAnalysisLayer(IUnknown* outer) : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQMakeRouteAnalysisLayer::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                            IGPEnvironmentManager& environment, IGPMessages& messages) {
  // Ends the run before Solver() is dereferenced if there is no context.
  if (!NetworkContext()) return E_UNEXPECTED;
  // A new layer has no stops yet, so none has a time window; each solve looks again. Asking the tool's own analysis
  // would make its classes in memory only to find them empty.
  SettingsOf<RouteSettings>(*Solver())->use_time_windows = false;
  return MakeLayerTool::Execute(parameters, cancel, environment, messages);
}

HRESULT GPTQMakeRouteAnalysisLayer::ApplyOwnParameters(const GPParameters& parameters, RouteSettings& settings,
                                                       IGPMessages&) {
  // PRESERVE_FIRST, for example, gives find_best_sequence true, first true and last false. A text
  // that is not in the table leaves both preserve flags as they were.
  settings.find_best_sequence = !parameters[kSequence].Is(kKeepOrder);
  if (const std::optional<KeptStops> kept = kSequenceKeywords.Find(parameters[kSequence].Text())) {
    settings.preserve_first_stop = kept->first;
    settings.preserve_last_stop = kept->last;
  }
  settings.start_time = parameters[kTimeOfDay].DateTime();
  ApplyKeywordIfKnown(parameters[kLineShape], kLineShapeKeywords, settings.line_shape);
  return S_OK;
}

}  // namespace trellion
