/*
 * Declares the tool that upgrades a network dataset, combining the shared network tool base with
 * the background-support interface.
 */
#pragma once

#include "src/netdataset/network_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

class GPTQUpgradeNetwork final : public Implements<NetworkTool, IGPToolBackgroundImpl> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQUpgradeNetwork", clsid::kGPTQUpgradeNetwork};
  explicit GPTQUpgradeNetwork(IUnknown* outer = nullptr) : Implements(outer, kClass, u"UpgradeNetwork") {}

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

  // The tool answers that it cannot run in the background, whatever its parameters or the state of
  // the network.
  HRESULT get_SupportsBackground(bool* supported) override { return Return(supported, false); }
};

}  // namespace trellion
