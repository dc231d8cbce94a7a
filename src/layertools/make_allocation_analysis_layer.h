/*
 * Declares the location-allocation tool whose time of day is interpreted through the travel
 * direction, while the handling of problem-dependent numbers is inherited.
 */
#pragma once

#include "src/layertools/allocation_layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Makes a location-allocation layer with a travel mode.
class GPTQMakeLocationAllocationAnalysisLayer final : public AllocationLayerTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQMakeLocationAllocationAnalysisLayer",
                                        clsid::kGPTQMakeLocationAllocationAnalysisLayer};
  explicit GPTQMakeLocationAllocationAnalysisLayer(IUnknown* outer = nullptr);

 private:
  // Fills in direction, problem, decay and line shape, then the numbers that depend on them.
  HRESULT ApplyOwnParameters(const GPParameters& parameters, LocationAllocationSettings& settings,
                             IGPMessages& messages) override;
  // Derived from the direction parameter, as this tool has no usage parameter of its own.
  TimeOfDayUsage UsageOfTimeOfDay(const GPParameters& parameters) const override;
};

}  // namespace trellion
