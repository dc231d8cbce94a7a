/*
 * Declares a route layer tool that builds on MakeLayerToolFor<RouteSettings> and adds its own
 * settings and a step before execution.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a route layer with a travel mode.
class GPTQMakeRouteAnalysisLayer final : public MakeLayerToolFor<RouteSettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQMakeRouteAnalysisLayer", clsid::kGPTQMakeRouteAnalysisLayer};
  explicit GPTQMakeRouteAnalysisLayer(IUnknown* outer = nullptr);

  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  // The implementation reports nothing through messages and returns S_OK whatever the texts are.
  HRESULT ApplyOwnParameters(const GPParameters& parameters, RouteSettings& settings, IGPMessages& messages) override;
};

}  // namespace trellion
