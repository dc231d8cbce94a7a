/*
 * Declares the closest-facility tool whose list of allowed time usages changes with the time of
 * day that is entered.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a closest-facility layer from single travel settings.
class GPTQCreateClosestFacLayer final : public MakeLayerToolFor<ClosestFacilitySettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreateClosestFacLayer", clsid::kGPTQCreateClosestFacLayer};
  explicit GPTQCreateClosestFacLayer(IUnknown* outer = nullptr);

 private:
  // Also writes the time of day, which goes to the shared settings and not to `settings`.
  HRESULT ApplyOwnParameters(const GPParameters& parameters, ClosestFacilitySettings& settings,
                             IGPMessages& messages) override;
  // Rewrites the usage keywords and may update the usage value.
  void UpdateOwnParameters(GPParameters& parameters, const SourceState& state) override;
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) override;
};

}  // namespace trellion
