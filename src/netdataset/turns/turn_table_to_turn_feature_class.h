#pragma once

#include "src/netdataset/turns/turn_tool.h"

namespace trellion {

/// Converts a turn table of the older kind into a turn feature class beside the lines that it refers to.
class GPTQTurnTableToTurnFeatureClass final : public TurnTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQTurnTableToTurnFeatureClass", clsid::kGPTQTurnTableToTurnFeatureClass};
  explicit GPTQTurnTableToTurnFeatureClass(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  void CheckTurnTable(GPParameters& parameters, IGPMessages& messages);
  bool WouldReplaceAnInput(const GPParameters& parameters);
  HRESULT Convert(GPParameters& parameters, ITrackCancel* cancel, bool overwrite, IGPMessages& messages);
};

}  // namespace trellion
