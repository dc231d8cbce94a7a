/*
 * Declares the tool that widens a turn class: Validate proposes and checks the new edge count, and
 * Execute tests for a mistyped field again before it adds any.
 */
#pragma once

#include "src/netdataset/turns/turn_tool.h"

namespace trellion {

/// Lets the turns of a class have more edges.
class GPTQIncreaseMaximumEdges final : public TurnTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQIncreaseMaximumEdges", clsid::kGPTQIncreaseMaximumEdges};
  explicit GPTQIncreaseMaximumEdges(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  // Does nothing when the input cannot be described.
  void CheckLeftoverFields(const GPParameters& parameters, IGPMessages& messages);
};

}  // namespace trellion
