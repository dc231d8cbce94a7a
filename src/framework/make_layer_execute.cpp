/*
 * Turns the solver and context prepared by the last parameter update into an analysis layer in the
 * output workspace and on the map. `Execute` first turns away a value that the update refused;
 * `MakeLayerExecute` then opens the data source, checks the name and does its writing in one edit
 * session. The source is a local network or a routing service looked up on a portal, and
 * `MakeLayer` hands it to the layer maker. A success uses up solver and context, so another update
 * must come before the next run.
 */
#include "platform/files.h"
#include "src/framework/directions_classes.h"
#include "src/framework/layer_input_checks.h"
#include "src/framework/make_layer_tool.h"
#include "src/framework/network_value.h"
#include "src/framework/output_workspace.h"
#include "src/framework/portal.h"
#include "trellion/layer_value.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

/// Where the layer keeps its classes.
HRESULT GetContextSourceText(IAnalysisContext& layer, String* text) {
  ComPtr<IFeatureDataset> home;
  RETURN_IF_FAILED(layer.OpenHome(&home));
  return Return(text, home->CatalogPath());
}

}  // namespace

// The context is null until an update has made one, and a run without it ends at once. The result
// stored with a refusal is a failure code even where the update got S_FALSE, so it can be returned
// as it is.
HRESULT MakeLayerTool::Execute(GPParameters& parameters, ITrackCancel*, IGPEnvironmentManager& environment,
                               IGPMessages& messages) {
  if (!context_) return E_UNEXPECTED;
  if (refusal_) {
    if (refusal_->parameter != kNoParameter) RefuseValue(refusal_->parameter, messages);
    if (!refusal_->reason.empty()) messages.AddText(refusal_->reason, Severity::Error);
    return refusal_->result;
  }
  RETURN_IF_FAILED(MakeLayerExecute(parameters, environment, messages));
  // Only a success releases these. After a failure they stay set, and the next run gets past the
  // null check.
  solver_.Reset();
  context_.Reset();
  return S_OK;
}

HRESULT MakeLayerTool::MakeLayerExecute(GPParameters& parameters, IGPEnvironmentManager& environment,
                                        IGPMessages& messages) {
  LayerSource source;
  RETURN_IF_FAILED(OpenLayerSource(parameters[kDataSource], messages, &source));
  const String name = LayerName(parameters);
  // Asked before the session and again within it. With overwriting on it answers false without
  // looking at the map.
  const auto refuses_existing = [&] {
    if (environment.GetOverwriteOutputs() || !GPUtilities().HasMapLayer(name)) return false;
    messages.AddError(message::kOutputExists, {name});
    return true;
  };
  if (refuses_existing()) return E_FAIL;
  ComPtr<IWorkspace> workspace;
  if (FAILED(OpenOutputWorkspace(environment, messages, &workspace))) {
    messages.AddError(message::kNoOutputWorkspace);
    return E_FAIL;
  }
  if (source.network && CheckAttributeNameCharacters(source.network->Definition(), messages)) return E_FAIL;

  // In one session, so that the layer which is replaced survives a failure.
  EditSession edits;
  if (const HRESULT started = edits.Start(*workspace); FAILED(started)) return FailToStartEditing(started, messages);
  // Another command may have made a layer of that name while this one waited to write.
  if (refuses_existing()) return E_FAIL;
  // A layer of that name found here may be replaced, since without the overwrite setting the line
  // above would have refused it.
  const bool replaces = GPUtilities().HasMapLayer(name);
  if (const HRESULT removed = replaces ? GPUtilities().RemoveMapLayer(name) : S_OK; FAILED(removed))
    return Fail(removed, messages, message::kOutputExists, {name});
  ComPtr<IAnalysisContext> layer;
  RETURN_IF_FAILED(MakeLayer(parameters, source, *workspace, messages, &layer));
  const auto map_layer = As<IMapLayer>(layer);
  // The derived layer is the last parameter, and its value from the update gives way to one made
  // from the new layer.
  RETURN_IF_FAILED(ReportError(map_layer->MakeValue(&parameters.back().value), messages));
  RETURN_IF_FAILED(ReportError(GPUtilities().AddMapLayer(*map_layer), messages));
  if (const HRESULT saved = edits.Save(); FAILED(saved)) return Fail(saved, messages, message::kCannotSaveEdits);

  // The layer is saved by now, so a home that cannot be read costs the message and not the run.
  if (String home; SUCCEEDED(GetContextSourceText(*layer, &home))) messages.AddInfo(message::kLayerStoredIn, {home});
  return S_OK;
}

// Fills one member of `source`: the service for a portal's URL or a layer solved by a service, the
// network for everything else.
HRESULT MakeLayerTool::OpenLayerSource(const GPParameter& parameter, IGPMessages& messages, LayerSource* source) {
  if (As<IGPString>(parameter.value)) {
    if (!PathIsURL(parameter.Text())) return E_UNEXPECTED;
    RETURN_IF_FAILED(FindService(parameter.Text(), messages, &source->service));
  } else if (As<IGPTQLayer>(parameter.value)) {
    ComPtr<IAnalysisContext> analysis;
    ComPtr<INetworkContext> context;
    if (FAILED(Utilities()->GetAnalysisFromValue(parameter.value.Get(), &analysis)) ||
        FAILED(analysis->OpenContext(&context)))
      return Fail(E_FAIL, messages, message::kNotAnAnalysisLayer);
    // The other layer's connection leads to the task of its own kind of analysis.
    if (const ComPtr<IRoutingService> other = analysis->Service())
      return FindService(other->Value().portal_url, messages, &source->service);
    source->network = context->Network();
  } else {
    const HRESULT opened = GetNetworkDatasetFromValue(Context(), parameter.value.Get(), &messages, &source->network);
    RETURN_IF_FAILED(ReportError(opened, messages));
  }
  return source->network || source->service ? S_OK : E_UNEXPECTED;
}

HRESULT MakeLayerTool::FindService(const String& portal_url, IGPMessages& messages, ComPtr<IRoutingService>* service) {
  if (!HasPortalAccess(portal_url)) return Fail(E_FAIL, messages, message::kCannotUseService, {portal_url});
  const auto [helper_service, task] = constants_.service;
  String url;
  // S_FALSE is no success here either. As it would pass for one in a FAILED test, the result
  // handed on is built anew from E_FAIL.
  if (const HRESULT listed = GetHelperServiceURL(portal_url, helper_service, task, &url); listed != S_OK) {
    return Fail(Failure(E_FAIL, TakeErrorInfo(listed)), messages, message::kNoHelperService,
                {portal_url, solver_->DisplayName()});
  }
  const HRESULT made = CreateRoutingServiceObject({portal_url, String(helper_service), String(task), url}, service);
  return FAILED(made) ? Fail(made, messages, message::kCannotUseService, {portal_url}) : S_OK;
}

HRESULT MakeLayerTool::MakeLayer(const GPParameters& parameters, const LayerSource& source, IWorkspace& workspace,
                                 IGPMessages& messages, ComPtr<IAnalysisContext>* layer) {
  // The update made the context from a data element, so it is bound to the opened dataset before
  // the maker gets it. With a service there is no dataset to bind.
  if (source.network) {
    solver_->Settings().network_build_hash = source.network->BuildHash();
    context_->Bind(*source.network);
  }
  ComPtr<ILayerMaker> maker;
  RETURN_IF_FAILED(ReportError(Create(clsid::kLayerMaker, &maker), messages));
  const HRESULT made = maker->MakeLayer(*context_, LayerName(parameters), workspace, source.service.Get(), layer);
  if (made == kLayerNameTooLong) messages.AddError(message::kNameTooLong);
  RETURN_IF_FAILED(ReportError(made, messages));
  if (IsNewer()) RETURN_IF_FAILED(ReportError(ReapplyTravelMode(parameters, **layer), messages));

  const HRESULT directions = IsValueTwoOrFour(**layer) ? CreateDirectionsOutputClasses(**layer) : S_OK;
  return FAILED(directions) ? Fail(directions, messages, message::kDirectionsOutputFailed) : S_OK;
}

// Looks the mode up by name in the new layer's own network. A name that is not found there leaves
// the solver as the update set it.
HRESULT MakeLayerTool::ReapplyTravelMode(const GPParameters& parameters, IAnalysisContext& layer) {
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(layer.OpenContext(&context));
  const TravelMode* mode =
      context->NetworkElement()->Definition().FindTravelMode(parameters[constants_.common.travel_mode].Text());
  if (!mode) return S_OK;

  // The tool's own parameters may have decided on the hierarchy, and they hold over the mode.
  const bool uses_hierarchy = solver_->Settings().hierarchy.use;
  RETURN_IF_FAILED(solver_->ApplyTravelMode(context.Get(), *mode));
  // With the switch off in the parameters and on in the mode, `uses_hierarchy` is false and the
  // solver ends with false.
  solver_->Settings().hierarchy.use = uses_hierarchy;
  return S_OK;
}

}  // namespace trellion
