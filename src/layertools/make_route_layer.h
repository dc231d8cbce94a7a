/*
 * Declares a route layer tool on MakeLayerToolFor<RouteSettings> whose overrides cover only the
 * options specific to routes.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a route layer from single travel settings.
class GPTQCreatePathLayer final : public MakeLayerToolFor<RouteSettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreatePathLayer", clsid::kGPTQCreatePathLayer};
  explicit GPTQCreatePathLayer(IUnknown* outer = nullptr);

 private:
  HRESULT ApplyOwnParameters(const GPParameters& parameters, RouteSettings& settings, IGPMessages& messages) override;
  // Changes nothing while state holds no network.
  void UpdateOwnParameters(GPParameters& parameters, const SourceState& state) override;
};

}  // namespace trellion
