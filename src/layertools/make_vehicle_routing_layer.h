#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a vehicle routing layer.
class GPTQCreateVehicleRoutingProblemLayer final : public MakeLayerToolFor<VehicleRoutingSettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreateVehicleRoutingProblemLayer",
                                        clsid::kGPTQCreateVehicleRoutingProblemLayer};
  explicit GPTQCreateVehicleRoutingProblemLayer(IUnknown* outer = nullptr);

 private:
  HRESULT ApplyOwnParameters(const GPParameters& parameters, VehicleRoutingSettings& settings,
                             IGPMessages& messages) override;
  void UpdateOwnParameters(GPParameters& parameters, const SourceState& state) override;
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) override;
};

}  // namespace trellion
