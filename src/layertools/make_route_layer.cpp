/*
 * Builds a route layer from an impedance and separate travel options instead of a travel mode.
 * kParameters and kConstants describe the tool to its base class. ApplyOwnParameters copies the
 * route options into RouteSettings and stops at the first keyword that fails, and
 * UpdateOwnParameters keeps dependent options in step with those they depend on.
 */
#include "src/layertools/make_route_layer.h"

#include "src/framework/network_attributes.h"
#include "src/layertools/older_parameters.h"

namespace trellion {
namespace {

// Positions in kParameters, from 2 on since the network and the layer name come first. A row
// inserted there needs an enumerator at the same place here.
enum Parameter {
  kImpedance = 2,
  kBestOrder,
  kOrdering,
  kTimeWindows,
  kAccumulators,
  kUTurns,
  kRestrictions,
  kHierarchy,
  kHierarchySettings,
  kPathShape,
  kStartTime
};

// The ordering_type row starts disabled because find_best_order starts switched off;
// UpdateOwnParameters links the two from then on.
constexpr ParameterRow kParameters[] = {
    CreateInNetworkDatasetParameter(),
    CreateOutNetworkAnalysisLayerNameParameter(),
    CreateImpedanceAttributeParameter(),
    Switch(u"find_best_order", text::kReorderStops, kBestOrderKeywords, false),
    Choice(u"ordering_type", text::kPreserveOrdering,
           {u"PRESERVE_BOTH", u"PRESERVE_NONE", u"PRESERVE_FIRST", u"PRESERVE_LAST"}, u"PRESERVE_BOTH")
        .Disabled(),
    Switch(u"time_windows", text::kUseTimeWindows, kTimeWindowKeywords, false),
    kAccumulatorsRow,
    kUTurnsRow,
    kRestrictionsRow,
    kHierarchyRow,
    kHierarchySettingsRow,
    kPathShapeRow,
    Optional(u"start_date_time", text::kStartTime, Type::Date),
    CreateDerivedLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeRouteLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kRouteSolver,
    .common = {.impedance = kImpedance,
               .u_turns = kUTurns,
               .restrictions = kRestrictions,
               .accumulators = kAccumulators,
               .hierarchy = kHierarchy,
               .hierarchy_settings = kHierarchySettings},
    .date = kStartTime,
};

}  // namespace

GPTQCreatePathLayer::GPTQCreatePathLayer(IUnknown* outer) : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQCreatePathLayer::ApplyOwnParameters(const GPParameters& parameters, RouteSettings& settings,
                                                IGPMessages& messages) {
  settings.use_time_windows = parameters[kTimeWindows].Flag();
  settings.find_best_sequence = parameters[kBestOrder].Flag();
  // One keyword decides both flags, so they travel as a pair. It is filled from the settings
  // first, so that a pair left alone by ApplyKeyword is written back unchanged.
  KeptStops kept{settings.preserve_first_stop, settings.preserve_last_stop};
  RETURN_IF_FAILED(ApplyKeyword(parameters, kOrdering, kOrderingKeywords, kept, messages));
  settings.preserve_first_stop = kept.first;
  settings.preserve_last_stop = kept.last;
  RETURN_IF_FAILED(ApplyKeyword(parameters, kPathShape, kPathShapeKeywords, settings.line_shape, messages));
  settings.start_time = parameters[kStartTime].DateTime();
  return S_OK;
}

void GPTQCreatePathLayer::UpdateOwnParameters(GPParameters& parameters, const SourceState& state) {
  // Only the network can tell whether the impedance is a time, so without one the options stay as
  // they are.
  if (!state.network) return;
  GPParameter& time_windows = parameters[kTimeWindows];
  time_windows.enabled = IsTimeUnitsAttribute(*state.network, parameters[kImpedance].Text());
  // ApplyOwnParameters reads the flag without looking at enabled, so disabling alone is not
  // enough: going from minutes to meters must also clear it.
  if (!time_windows.enabled) time_windows.SetFlag(false);
  parameters[kOrdering].enabled = parameters[kBestOrder].Flag();
}

}  // namespace trellion
