/*
 * Declares the cost matrix tool that leaves the meaning of its time of day to the base class, as
 * it does not override UsageOfTimeOfDay.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a cost matrix layer with a travel mode.
class GPTQMakeODCostMatrixAnalysisLayer final : public MakeLayerToolFor<CostMatrixSettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQMakeODCostMatrixAnalysisLayer",
                                        clsid::kGPTQMakeODCostMatrixAnalysisLayer};
  explicit GPTQMakeODCostMatrixAnalysisLayer(IUnknown* outer = nullptr);

 private:
  // Returns S_OK in every case and leaves `messages` unused.
  HRESULT ApplyOwnParameters(const GPParameters& parameters, CostMatrixSettings& settings,
                             IGPMessages& messages) override;
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) override;
};

}  // namespace trellion
