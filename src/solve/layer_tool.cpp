/*
 * Provides the steps that tools on an analysis layer share: turning the first parameter into a
 * layer, opening its network context, starting workspace edits and producing a solved output.
 * OpenAnalysis goes first in a run, since StartLayerEdits and EnsureSolved dereference what it
 * fills in. StartLayerEdits has to come before EnsureSolved if the solve is to belong to the same
 * edits.
 */
#include "src/solve/layer_tool.h"

#include "platform/clone.h"
#include "src/framework/layer_solve.h"
#include "trellion/utilities.h"

namespace trellion {

ComPtr<IGPTQLayer2> LayerTool::DecodeLayer(const GPParameters& parameters, IGPMessages& messages) {
  ComPtr<IGPTQLayer2> layer;
  if (SUCCEEDED(Utilities()->GetTQLayerFromValue(parameters[kLayer].value.Get(), &layer))) return layer;
  // The marked parameter tells of the failure, so the error info of the call is dropped.
  ClearErrorInfo();
  messages.SetBadParameter(kLayer, message::kNotAnAnalysisLayer);
  return nullptr;
}

LayerTool::Analysis LayerTool::FindAnalysis(const GPParameters& parameters) {
  Analysis analysis;
  if (SUCCEEDED(Utilities()->GetAnalysisFromValue(parameters[kLayer].value.Get(), &analysis.layer)) &&
      SUCCEEDED(analysis.layer->OpenContext(&analysis.context)))
    return analysis;
  ClearErrorInfo();
  // A fresh value, because a layer whose context failed to open would otherwise go out half
  // filled.
  return {};
}

HRESULT LayerTool::OpenAnalysis(const GPParameters& parameters, IGPMessages& messages, Analysis* analysis) {
  const HRESULT found = Utilities()->GetAnalysisFromValue(parameters[kLayer].value.Get(), &analysis->layer);
  if (FAILED(found)) return Fail(found, messages, message::kNotAnAnalysisLayer);
  const HRESULT opened = analysis->layer->OpenContext(&analysis->context);
  return FAILED(opened) ? Fail(opened, messages, message::kCannotOpenAnalysis) : S_OK;
}

HRESULT LayerTool::StartLayerEdits(const Analysis& analysis, IGPMessages& messages, EditSession* edits) {
  ComPtr<IWorkspace> workspace;
  HRESULT started = GetNetworkContextWorkspace(*analysis.context, &workspace);
  if (SUCCEEDED(started)) started = edits->Start(*workspace);
  // E_FAIL replaces the specific code, while the error text taken from it is passed along.
  return FAILED(started) ? FailToStartEditing(Failure(E_FAIL, TakeErrorInfo(started)), messages) : S_OK;
}

HRESULT LayerTool::EnsureSolved(const GPParameters& parameters, const Analysis& analysis, GPParameter& output,
                                ITrackCancel* cancel, IGPMessages& messages) {
  const ComPtr<IGPTQLayer2> layer = DecodeLayer(parameters, messages);
  // The copy is made before the solve, which is handed output.value; for a layer already solved
  // the copy is the whole result.
  RETURN_IF_FAILED(ReportError(layer ? CopyLayer(*layer, output) : E_FAIL, messages));
  if (IsLayerSolved(*analysis.layer)) return S_OK;
  return SolveLayerInEditSession(*this, *analysis.layer, *output.value, cancel, messages);
}

HRESULT LayerTool::CopyLayer(IGPTQLayer2& layer, GPParameter& output) {
  return DeepCopy(As<IGPValue>(&layer), &output.value);
}

ComPtr<IDENetworkDataset> LayerTool::NetworkOf(IGPTQLayer2& layer) {
  ComPtr<IDENetworkDataset> network;
  layer.get_NetworkDataset(&network);
  return network;
}

bool IsRoutingService(const IDENetworkDataset* network) {
  return network && network->Definition().type == NetworkType::Service;
}

}  // namespace trellion
