#pragma once

#include "host/api/workspaces.h"
#include "src/framework/tool_base.h"
#include "trellion/layer_value.h"

namespace trellion {

/// A tool whose first parameter is an analysis layer.
class LayerTool : public GPTQFunctionBase {
 public:
  using GPTQFunctionBase::GPTQFunctionBase;

  /// The analysis behind that parameter, open.
  struct Analysis {
    ComPtr<IAnalysisContext> layer;
    ComPtr<INetworkContext> context;
  };

 protected:
  static constexpr std::int32_t kLayer = 0;

  /// Null, with the parameter marked, when it holds no analysis layer.
  ComPtr<IGPTQLayer2> DecodeLayer(const GPParameters& parameters, IGPMessages& messages);
  /// Both members are null when there is none.
  Analysis FindAnalysis(const GPParameters& parameters);
  /// The same for a run, which fails with an error.
  HRESULT OpenAnalysis(const GPParameters& parameters, IGPMessages& messages, Analysis* analysis);
  /// Holds every edit of the run to the layer's workspace, the solve of `EnsureSolved` too, until `edits` is saved. A run
  /// that fails before then leaves the layer as it was.
  HRESULT StartLayerEdits(const Analysis& analysis, IGPMessages& messages, EditSession* edits);
  /// Makes `output` a copy of the layer, which is solved first unless it holds a result.
  HRESULT EnsureSolved(const GPParameters& parameters, const Analysis& analysis, GPParameter& output,
                       ITrackCancel* cancel, IGPMessages& messages);

  static HRESULT CopyLayer(IGPTQLayer2& layer, GPParameter& output);
  /// Null when the value has none.
  static ComPtr<IDENetworkDataset> NetworkOf(IGPTQLayer2& layer);
};

/// False for null.
bool IsRoutingService(const IDENetworkDataset* network);

}  // namespace trellion
