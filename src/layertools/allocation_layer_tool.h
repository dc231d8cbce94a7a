#pragma once

#include "src/framework/make_layer_tool.h"

namespace trellion {

/// What the two location-allocation tools share: the numbers that only some problems and decay functions use.
class AllocationLayerTool : public MakeLayerToolFor<LocationAllocationSettings> {
 public:
  struct Positions {
    std::int32_t problem_type;
    std::int32_t facility_count;
    std::int32_t cutoff;
    std::int32_t decay;
    std::int32_t decay_parameter;
    std::int32_t market_share;
    std::int32_t capacity;
  };

  AllocationLayerTool(IUnknown* outer, const ClassIdentity& identity, const MakeLayerConstants& constants, Positions at)
      : MakeLayerToolFor(outer, identity, constants), at_(at) {}

 protected:
  void UpdateOwnParameters(GPParameters& parameters, const SourceState&) final;
  void CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) final;

  /// Those that the problem and the decay function in `settings` use.
  void ApplyNumbers(const GPParameters& parameters, LocationAllocationSettings& settings) const;

 private:
  const Positions at_;
};

}  // namespace trellion
