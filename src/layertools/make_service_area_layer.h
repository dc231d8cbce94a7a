/*
 * Declares a service area tool on MakeLayerToolFor<ServiceAreaSettings> that also remembers the
 * breaks it proposed.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a service area layer from single travel settings.
class GPTQCreateServiceAreaLayer final : public MakeLayerToolFor<ServiceAreaSettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreateServiceAreaLayer", clsid::kGPTQCreateServiceAreaLayer};
  explicit GPTQCreateServiceAreaLayer(IUnknown* outer = nullptr);

 private:
  HRESULT ApplyOwnParameters(const GPParameters& parameters, ServiceAreaSettings& settings,
                             IGPMessages& messages) override;
  void UpdateOwnParameters(GPParameters& parameters, const SourceState& state) override;
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) override;

  // Written only by UpdateOwnParameters. Breaks that still equal this text and are not marked as
  // altered may be replaced when the impedance changes.
  String proposed_breaks_;
};

}  // namespace trellion
