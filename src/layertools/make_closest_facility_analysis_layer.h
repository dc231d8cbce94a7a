/*
 * Declares the closest-facility tool in which a parameter of its own says how the time of day is
 * used, and that parameter depends on a time being given.
 */
#pragma once

#include "src/framework/make_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a closest-facility layer with a travel mode.
class GPTQMakeClosestFacilityAnalysisLayer final : public MakeLayerToolFor<ClosestFacilitySettings> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQMakeClosestFacilityAnalysisLayer",
                                        clsid::kGPTQMakeClosestFacilityAnalysisLayer};
  explicit GPTQMakeClosestFacilityAnalysisLayer(IUnknown* outer = nullptr);

 private:
  HRESULT ApplyOwnParameters(const GPParameters& parameters, ClosestFacilitySettings& settings,
                             IGPMessages& messages) override;
  // Gives NotUsed when the usage parameter holds no known keyword.
  TimeOfDayUsage UsageOfTimeOfDay(const GPParameters& parameters) const override;
  // Sets only the enabled flag of the usage; its keywords and value are left alone.
  void UpdateOwnParameters(GPParameters& parameters, const SourceState& state) override;
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) override;
};

}  // namespace trellion
