/*
 * Declares a service area tool on MakeLayerToolFor<ServiceAreaSettings> whose overrides apply,
 * update and check the options specific to service areas.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a service area layer with a travel mode.
class GPTQMakeServiceAreaAnalysisLayer final : public MakeLayerToolFor<ServiceAreaSettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQMakeServiceAreaAnalysisLayer", clsid::kGPTQMakeServiceAreaAnalysisLayer};
  explicit GPTQMakeServiceAreaAnalysisLayer(IUnknown* outer = nullptr);

 private:
  // Returns S_FALSE after a bad direction. FAILED() does not count that as a failure, although the
  // remaining settings have not been written.
  HRESULT ApplyOwnParameters(const GPParameters& parameters, ServiceAreaSettings& settings,
                             IGPMessages& messages) override;
  TimeOfDayUsage UsageOfTimeOfDay(const GPParameters& parameters) const override;
  void UpdateOwnParameters(GPParameters& parameters, const SourceState& state) override;
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) override;
};

}  // namespace trellion
