/*
 * Declares the location-allocation tool that applies its own time of day and adds only the
 * conversion of parameters to what its base class does.
 */
#pragma once

#include "src/layertools/allocation_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a location-allocation layer from single travel settings.
class GPTQCreateLocationAllocationLayer final : public AllocationLayerTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreateLocationAllocationLayer",
                                        clsid::kGPTQCreateLocationAllocationLayer};
  explicit GPTQCreateLocationAllocationLayer(IUnknown* outer = nullptr);

 private:
  // Can stop halfway with an error, leaving the settings partly filled.
  HRESULT ApplyOwnParameters(const GPParameters& parameters, LocationAllocationSettings& settings,
                             IGPMessages& messages) override;
};

}  // namespace trellion
