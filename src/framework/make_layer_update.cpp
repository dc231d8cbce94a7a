/*
 * Brings the parameters up to date after each change and builds from them the solver and context
 * that `Execute` will use. `UpdateParameters` starts afresh each time: it proposes a portal and a
 * layer name, lets the core for the older or newer tools fill in what depends on the data source,
 * and last calls the tool's own hook. Both cores end in `PrepareContext`, which applies the
 * settings and shows the result in the derived layer. A value that cannot be applied is kept in
 * `refusal_` for `Execute` to report.
 */
#include <algorithm>

#include "platform/files.h"
#include "src/framework/layer_values.h"
#include "src/framework/make_layer_tool.h"
#include "src/framework/network_attributes.h"
#include "src/framework/portal.h"
#include "trellion/utilities.h"

namespace trellion {

// A travel mode among the common parameters is what makes a tool a newer one. `constants_` is a
// reference, so the constants must outlive the tool.
MakeLayerTool::MakeLayerTool(IUnknown* outer, const ClassIdentity& identity, const MakeLayerConstants& constants)
    : GPTQFunctionBase(outer, identity, constants.tool_name, constants.rows,
                       constants.common.travel_mode == kNoParameter ? Generation::Older : Generation::Newer),
      constants_(constants) {}

HRESULT MakeLayerTool::UpdateParameters(GPParameters& parameters, IGPEnvironmentManager&) {
  // Dropped before anything can fail, so that a run after a failed update cannot use the settings
  // of an earlier one.
  context_.Reset();
  refusal_.reset();
  RETURN_IF_FAILED(Create(constants_.solver_class, &solver_));

  if (IsNewer()) ProposeActivePortal(parameters[kDataSource]);
  // Read after the portal is proposed, which may mark the source as altered, and before the cores,
  // which call TakeAltered on these same parameters.
  SourceState state{.source_altered = parameters[kDataSource].altered,
                    .travel_mode_altered = IsNewer() && parameters[constants_.common.travel_mode].altered};
  ProposeLayerName(parameters[kLayerName]);
  RETURN_IF_FAILED(IsNewer() ? MakeAnalysisLayerUpdateParameters(parameters)
                             : LegacyMakeLayerUpdateParameters(parameters));
  // The context is still null when the data source was unusable, and the hook then gets a null
  // network.
  if (context_) state.network = &context_->NetworkElement()->Definition();
  UpdateOwnParameters(parameters, state);
  return S_OK;
}

HRESULT MakeLayerTool::LegacyMakeLayerUpdateParameters(GPParameters& parameters) {
  if (GPUtilities().ValidateInput(parameters, kDataSource).IsError()) {
    WithdrawNetworkAttributes(parameters);
    return S_FALSE;
  }
  const ComPtr<IDENetworkDataset> element = DecodeDataSource(parameters[kDataSource]);
  if (!element) return S_OK;

  const bool is_new_network = parameters[kDataSource].TakeAltered();
  if (is_new_network) OfferNetworkAttributes(parameters, element->Definition());
  const CommonSolverParameters& at = constants_.common;
  // An impedance given empty means the network's default, as an empty keyword means the solver's.
  if (at.impedance != kNoParameter && parameters[at.impedance].IsEmpty())
    parameters[at.impedance].SetText(ChooseDefaultImpedanceAttribute(element->Definition()));

  // Taken in a statement of its own, so that TakeAltered runs even when the network is not new. A
  // switch the user changed together with the network keeps the user's value: `hierarchy_chosen`
  // is true and the reset argument false.
  const bool hierarchy_chosen = parameters[at.hierarchy].TakeAltered();
  UpdateHierarchyParameter(parameters[at.hierarchy], element->Definition(),
                           is_new_network && !hierarchy_chosen && constants_.resets_hierarchy);
  // The levels of a hierarchy mean something only on a network that has one.
  if (at.hierarchy_settings != kNoParameter)
    parameters[at.hierarchy_settings].enabled = parameters[at.hierarchy].enabled;
  return PrepareContext(parameters, *element);
}

HRESULT MakeLayerTool::MakeAnalysisLayerUpdateParameters(GPParameters& parameters) {
  GPParameter& travel_mode = parameters[constants_.common.travel_mode];
  const ComPtr<IDENetworkDataset> element = DecodeDataSource(parameters[kDataSource]);
  if (!element) {
    travel_mode.domain.keywords.clear();
    travel_mode.SetText({});
    service_source_.Drop();
    return S_FALSE;
  }

  // Taken before the source is looked at, for the same reason. A mode chosen along with a new
  // source is kept, and otherwise the new network's default replaces the old text.
  const bool mode_chosen = travel_mode.TakeAltered();
  if (parameters[kDataSource].TakeAltered()) {
    const NetworkDefinition& network = element->Definition();
    travel_mode.domain.keywords = GetTravelModeNameList(network);
    if (!mode_chosen) travel_mode.SetText(network.default_travel_mode);

    GPParameter& accumulators = parameters[constants_.common.accumulators];
    // Accumulators are closed for a service: the parameter is disabled and offers no keywords.
    accumulators.enabled = network.type != NetworkType::Service;
    accumulators.domain.keywords =
        accumulators.enabled ? GetNetworkAttributeNameList(network, AttributeUsage::Cost) : StringArray();
    if (!accumulators.TakeAltered()) accumulators.SetText({});
  }
  return PrepareContext(parameters, *element);
}

void MakeLayerTool::ProposeLayerName(GPParameter& name) {
  // A name of blanks counts as none. The proposal is built on the solver's display name, so the
  // solver must exist by now.
  if (!Trim(name.Text()).empty()) return;
  String unique;
  // Having run out of names must not stop a user who is about to give one.
  if (SUCCEEDED(MakeUniqueLayerName(GPUtilities(), solver_->DisplayName(), &unique))) name.SetText(unique);
}

void MakeLayerTool::ProposeActivePortal(GPParameter& source) {
  if (!source.IsEmpty()) return;
  String portal_url;
  String service_url;
  // A portal that refuses is proposed all the same, so that the check of the portal shows the user its refusal.
  const bool has_portal = SUCCEEDED(GetActivePortalURL(&portal_url));
  const HRESULT listed = has_portal ? GetHelperServiceURL(portal_url, constants_.service.helper_service, {},
                                                          &service_url)
                                    : S_FALSE;
  // S_FALSE stands for no active portal or one that does not list the service, and proposes
  // nothing. Nor does E_ABORT, while other failures do.
  if (listed == S_OK || (FAILED(listed) && listed != E_ABORT)) {
    source.value = As<IGPValue>(CreateScalar<IGPString>(clsid::kGPString, portal_url));
    // Makes the core treat the proposal as a new source and load its travel modes.
    source.altered = true;
  }
  ClearErrorInfo();
}

void MakeLayerTool::OfferNetworkAttributes(GPParameters& parameters, const NetworkDefinition& network) {
  const auto offer = [&](std::int32_t index, AttributeUsage usage) {
    if (index != kNoParameter)
      ValidateParameterListItems(parameters, index, GetNetworkAttributeNameList(network, usage));
  };
  // TakeAltered comes before UpdatesValues, so it is called even when values are not to be
  // updated.
  const auto takes_default = [&](std::int32_t index) {
    return index != kNoParameter && !parameters[index].TakeAltered() && UpdatesValues();
  };

  const CommonSolverParameters& at = constants_.common;
  offer(at.impedance, AttributeUsage::Cost);
  offer(at.accumulators, AttributeUsage::Cost);
  offer(at.restrictions, AttributeUsage::Restriction);
  if (takes_default(at.impedance)) parameters[at.impedance].SetText(ChooseDefaultImpedanceAttribute(network));
  if (takes_default(at.accumulators)) parameters[at.accumulators].SetText({});
  if (takes_default(at.restrictions)) parameters[at.restrictions].SetItems(GetDefaultRestrictionAttributes(network));
  if (takes_default(at.u_turns)) {
    const TravelMode* mode = GetDefaultTravelMode(network);
    // A network without a default mode gets U-turns anywhere.
    parameters[at.u_turns].SetText(kUTurnKeywords.TextOf(mode ? mode->u_turns : UTurnPolicy::Anywhere));
  }
}

void MakeLayerTool::WithdrawNetworkAttributes(GPParameters& parameters) {
  const CommonSolverParameters& at = constants_.common;
  for (const std::int32_t index : {at.impedance, at.accumulators, at.restrictions}) {
    if (index == kNoParameter) continue;
    parameters[index].domain.keywords.clear();
    parameters[index].SetText({});
  }
  for (const std::int32_t index : {at.hierarchy, at.hierarchy_settings}) {
    if (index != kNoParameter) parameters[index].enabled = false;
  }
}

ComPtr<IDENetworkDataset> MakeLayerTool::DecodeDataSource(GPParameter& source) {
  if (const auto text = As<IGPString>(source.value)) {
    if (!IsNewer() || !PathIsURL(text->Value())) return nullptr;
    // One spelling for each portal: a URL ending in "portal" is stored as "portal/". The
    // parameter's own value is changed, so later steps see the slash too.
    if (!text->Value().ends_with(u'/')) text->SetValue(text->Value() + u'/');
    ComPtr<IDENetworkDataset> service_network;
    if (FAILED(service_source_.OpenServicesNetworkDataset(text->Value(), constants_.service, &service_network)))
      ClearErrorInfo();
    return service_network;
  }
  ComPtr<IDENetworkDataset> element;
  message::Code reported_later = message::kNone;
  if (!source.IsEmpty()) Utilities()->GetNetworkDatasetFromValue(source.value.Get(), &element, &reported_later);
  return element;
}

HRESULT MakeLayerTool::PrepareContext(GPParameters& parameters, IDENetworkDataset& network) {
  const auto output = As<IGPTQLayer2>(parameters.back().value);
  if (!output) return E_UNEXPECTED;
  // Emptied first, so that a failure further down does not leave the sub-layers of an earlier
  // update.
  As<IGPCompositeLayer>(output)->Clear();
  RETURN_IF_FAILED(solver_->CreateContext(network, LayerName(parameters), &context_));

  // Nobody sees these marks now: a value that is wrong for the moment may be put right by the next update.
  const ComPtr<IGPMessages> marks = CreateMessages(static_cast<std::int32_t>(parameters.size()));
  // Whatever `NoteRefusal` takes as the reason must come from the two calls below and not from
  // earlier work.
  ClearErrorInfo();
  const HRESULT applied =
      ApplyCommonSolverParameters(parameters, constants_.common, UsageOfTimeOfDay(parameters), *context_, *marks);
  NoteRefusal(applied, parameters, *marks);
  const HRESULT hooked = ApplyParametersToSolver(parameters, *marks);
  NoteRefusal(hooked, parameters, *marks);
  // `refusal_` is set here, because `NoteRefusal` has just been given a failure. Its reason may be
  // that of the common parameters, which were noted first. An older tool goes on and still shows
  // its layer, leaving the refusal to `Execute`.
  if (IsNewer() && FAILED(hooked)) return Failure(hooked, refusal_->reason);

  RETURN_IF_FAILED(solver_->UpdateContext(*context_));
  return FillLayerValue(*context_, LayerName(parameters), *output);
}

// Keeps the first refusal of an update and ignores later ones. The marks have one place for each
// parameter, so the position of the first error is the parameter's index: S_FALSE with an error at
// place 3 is kept as E_FAIL for parameter 3. Error text from the failed call is preferred, and a
// sentence is made up only when there is none and the parameter is known.
void MakeLayerTool::NoteRefusal(HRESULT result, const GPParameters& parameters, const IGPMessages& marks) {
  if (result == S_OK || refusal_) return;
  const std::vector<GPMessage>& all = marks.Messages();
  const auto marked = std::ranges::find_if(all, &GPMessage::IsError);
  const std::int32_t parameter = marked == all.end() ? kNoParameter : static_cast<std::int32_t>(marked - all.begin());
  refusal_ = {FAILED(result) ? result : E_FAIL, parameter, TakeErrorInfo(result)};
  if (!refusal_->reason.empty() || parameter == kNoParameter) return;

  const GPParameter& refused = parameters[parameter];
  refusal_->reason = refused.IsEmpty() ? refused.name + u" cannot be empty."
                                       : Concat(refused.name, u" cannot be \"", refused.Text(), u"\".");
  // With the text "Foo" and the keywords A and B, the reason ends: cannot be "Foo". Give one of:
  // A, B.
  if (!refused.domain.keywords.empty())
    refusal_->reason += Concat(u" Give one of: ", Join(refused.domain.keywords, u", "), u".");
}

}  // namespace trellion
