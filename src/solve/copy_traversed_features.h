#pragma once

#include "host/api/traversal.h"
#include "src/solve/layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Copies the edges, junctions and turns that a solution travels.
class GPTQCopyTraversedSourceFeatures final : public LayerTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCopyTraversedSourceFeatures", clsid::kGPTQCopyTraversedSourceFeatures};
  explicit GPTQCopyTraversedSourceFeatures(IUnknown* outer = nullptr);

  HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) override;
  HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  /// Null when the output location does not exist.
  ComPtr<IDatasetContainer> FindLocation(const GPParameters& parameters);
  void CheckOutputNames(const GPParameters& parameters, const IWorkspace& workspace, bool overwrite,
                        IGPMessages& messages);
  /// An output that was there is replaced in one step, or else kept.
  HRESULT CopyElements(ITraversalResult& result, ElementType type, IGPValue& output, IWorkspace& workspace,
                       ITrackCancel* cancel, IGPEnvironmentManager& environment, IGPMessages& messages);
};

}  // namespace trellion
