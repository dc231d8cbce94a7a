/*
 * Declares a layer tool that overrides validation and execution; its base gives it shared steps
 * that decode the layer in the first parameter, open its analysis, start edits and get it solved.
 */
#pragma once

#include "src/solve/layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Writes the directions of a layer's routes to a file.
class GPTQDirections final : public LayerTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQDirections", clsid::kGPTQDirections};
  explicit GPTQDirections(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;
};

}  // namespace trellion
