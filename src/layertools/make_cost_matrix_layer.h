/*
 * Declares the cost matrix tool that applies its time of day itself, as a start time, along with
 * its own settings.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a cost matrix layer from single travel settings.
class GPTQCreateDistanceMatrixLayer final : public MakeLayerToolFor<CostMatrixSettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreateDistanceMatrixLayer", clsid::kGPTQCreateDistanceMatrixLayer};
  explicit GPTQCreateDistanceMatrixLayer(IUnknown* outer = nullptr);

 private:
  // Fails only when the path shape keyword cannot be applied.
  HRESULT ApplyOwnParameters(const GPParameters& parameters, CostMatrixSettings& settings,
                             IGPMessages& messages) override;
  // Covers the cutoff and the destination count.
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) override;
};

}  // namespace trellion
