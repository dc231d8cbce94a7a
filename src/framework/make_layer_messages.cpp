/*
 * Puts messages on the parameters after an update, before anything is made. `UpdateMessages` picks
 * the checks for the older or the newer tools, and the newer ones run the older ones first and
 * then add those for portals, analysis layers and travel modes. A portal that passes is remembered
 * in `sound_portal_`, so later calls with the same URL make no requests.
 */
#include <iterator>

#include "platform/files.h"
#include "src/framework/layer_input_checks.h"
#include "src/framework/make_layer_tool.h"
#include "src/framework/output_workspace.h"
#include "src/framework/portal.h"
#include "src/framework/setting_rules.h"
#include "trellion/layer_value.h"
#include "trellion/utilities.h"

namespace trellion {

// In an older tool the S_FALSE of an unusable network is returned from here as it is, before the
// date and the tool's own parameters are looked at.
HRESULT MakeLayerTool::UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment,
                                      IGPMessages& messages) {
  // On the derived layer, which is what could not be kept.
  if (const GPMessage refused = CheckLayersCanBeKept(environment); !refused.IsEmpty())
    messages.Replace(static_cast<std::int32_t>(std::ssize(parameters)) - 1, refused);
  const HRESULT checked = IsNewer() ? MakeAnalysisLayerUpdateMessages(parameters, environment, messages)
                                    : LegacyMakeLayerUpdateMessages(parameters, environment, messages);
  if (checked != S_OK) return checked;
  if (constants_.date != kNoParameter && IsTimeOfDayOutOfRange(parameters[constants_.date]))
    messages.SetBadParameter(constants_.date, message::kTimeOfDayOutOfRange);
  CheckOwnParameters(parameters, messages);
  return S_OK;
}

void MakeLayerTool::RequirePositive(const GPParameters& parameters, std::int32_t index, IGPMessages& messages) {
  const GPParameter& parameter = parameters[index];
  // A reading that is absent counts as 1, which passes, so an empty parameter gets no mark. A Long
  // of 0 fails the second test and is marked.
  if (!kAboveZero.holds(parameter.Double().value_or(1)) || !kAboveZero.holds(parameter.Long().value_or(1)))
    messages.SetBadParameter(index, kAboveZero.complaint);
}

HRESULT MakeLayerTool::LegacyMakeLayerUpdateMessages(const GPParameters& parameters, IGPEnvironmentManager& environment,
                                                     IGPMessages& messages) {
  // Text is passed over here: it cannot be a network, and `MakeAnalysisLayerUpdateMessages` tells
  // a portal's URL from a mere name.
  if (const ComPtr<IGPValue>& source = parameters[kDataSource].value; !As<IGPString>(source)) {
    ComPtr<IDENetworkDataset> network;
    message::Code reason = message::kNone;
    if (FAILED(Utilities()->GetNetworkDatasetFromValue(source.Get(), &network, &reason))) {
      if (reason != message::kNone) messages.SetBadParameter(kDataSource, reason, {source->GetAsText()});
      return S_FALSE;
    }
    const bool is_service = network->Definition().type == NetworkType::Service;
    // A service is excused from this check but not from the one for its attributes.
    if (!is_service && !CheckNetworkListNotEmpty(network.Get(), kDataSource, messages)) return S_FALSE;
    if (!CheckNetworkAttributesForTool(network.Get(), kDataSource, messages)) return S_FALSE;
  }
  const String name = LayerName(parameters);
  const GPMessage name_taken = CheckOutputLayerName(name, environment, GPUtilities());
  // A taken name matters more than a trimmed one, so the warning comes only when the name is free.
  // " Route " then warns that it becomes "Route", while a name of nothing but blanks gets no such
  // warning.
  if (!name_taken.IsEmpty()) {
    messages.Replace(kLayerName, name_taken);
  } else if (!name.empty() && name != parameters[kLayerName].Text()) {
    // The layer is made, and found, without the blanks around the name that was given.
    messages.SetWarningParameter(kLayerName, message::kValueChanged, {parameters[kLayerName].Text(), name});
  }
  return S_OK;
}

HRESULT MakeLayerTool::MakeAnalysisLayerUpdateMessages(const GPParameters& parameters,
                                                       IGPEnvironmentManager& environment, IGPMessages& messages) {
  const HRESULT network_checked = LegacyMakeLayerUpdateMessages(parameters, environment, messages);
  RETURN_IF_FAILED(network_checked);

  const GPParameter& source = parameters[kDataSource];
  if (As<IGPString>(source.value) && !source.IsEmpty()) {
    if (PathIsURL(source.Text())) {
      CheckPortal(source.Text(), messages);
    } else {
      messages.SetBadParameter(kDataSource, message::kDoesNotExist, {source.display_name, source.Text()});
    }
  } else if (As<IGPTQLayer>(source.value) && network_checked == S_OK) {
    // The framework does not know that an analysis layer can stand for its network.
    messages.ClearParameterMessage(kDataSource);
  }
  AcceptTravelModeDefinition(parameters, constants_.common.travel_mode, messages);
  return S_OK;
}

void MakeLayerTool::CheckPortal(const String& url, IGPMessages& messages) {
  // Only a portal that got through all the steps below is remembered, so one that failed is asked
  // again with each call.
  if (url == sound_portal_) return;
  const auto refuse = [&](HRESULT result, message::Code code, StringArray inserts) {
    const String reason = TakeErrorInfo(result);
    messages.SetBadParameter(kDataSource, code, std::move(inserts));
    if (!reason.empty()) messages.AddText(reason, Severity::Error);
  };

  JsonValue portal;
  if (const HRESULT reached = GetPortalSelf(url, &portal); FAILED(reached))
    return refuse(reached, message::kNoPortalAccess, {url});
  ComPtr<IDENetworkDataset> network;
  // Starts as the portal's own URL, so the message has something to name even if the call puts
  // nothing else here.
  String failed_url = url;
  const HRESULT opened = service_source_.OpenServicesNetworkDataset(url, constants_.service, &network, &failed_url);
  if (FAILED(opened)) return refuse(opened, message::kCannotUseService, {failed_url});
  String service_url;
  // Any answer but S_OK refuses the portal, S_FALSE included.
  if (const HRESULT listed = GetHelperServiceURL(url, constants_.service.helper_service, {}, &service_url);
      listed != S_OK)
    return refuse(listed, message::kNoHelperService, {url, solver_->DisplayName()});
  sound_portal_ = url;
}

}  // namespace trellion
