/*
 * Declares the tool that builds a network dataset in place: `Validate` checks that the network can
 * be built, and `Execute` opens it through the base class and builds it under a transaction or an
 * edit session.
 */
#pragma once

#include "src/netdataset/network_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

class GPTQBuildNetwork final : public NetworkTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQBuildNetwork", clsid::kGPTQBuildNetwork};
  explicit GPTQBuildNetwork(IUnknown* outer = nullptr) : NetworkTool(outer, kClass, u"BuildNetwork") {}

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;
};

}  // namespace trellion
