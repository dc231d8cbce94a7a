/*
 * Declares a tool that sits directly on GPTQFunctionBase and overrides parameter update,
 * validation and execution itself.
 */
#pragma once

#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Puts a network in the map under a name.
class GPTQMakeNetworkDatasetLayer final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"GPTQMakeNetworkDatasetLayer", clsid::kGPTQMakeNetworkDatasetLayer};
  // A null outer means that the object is not part of a COM aggregate.
  explicit GPTQMakeNetworkDatasetLayer(IUnknown* outer = nullptr);

  // Returns S_FALSE if the input is of a fitting kind but no network can be resolved from it.
  HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) override;
  HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;
};

}  // namespace trellion
