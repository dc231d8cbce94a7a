#pragma once

#include "src/solve/layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

class GPTQSolve final : public LayerTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQSolve", clsid::kGPTQSolve};
  explicit GPTQSolve(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  /// Directions that cannot be stored are reported, and never stop the solve. Answers whether they can be written.
  bool PrepareDirections(const Analysis& analysis, IGPMessages& messages);
  HRESULT WriteDirections(const Analysis& analysis, ITrackCancel* cancel, IGPMessages& messages);
};

}  // namespace trellion
