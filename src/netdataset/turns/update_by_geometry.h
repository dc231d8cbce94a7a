/*
 * Declares a tool that edits an existing turn feature class instead of making a new one: Validate
 * marks unusable parameters through the messages, and Execute opens the input and saves the
 * changed rows into it.
 */
#pragma once

#include "src/netdataset/turns/turn_tool.h"

namespace trellion {

/// Sets the edge fields of each turn from its line.
class GPTQUpdateByGeometry final : public TurnTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQUpdateByGeometry", clsid::kGPTQUpdateByGeometry};
  explicit GPTQUpdateByGeometry(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;
};

}  // namespace trellion
