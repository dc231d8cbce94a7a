#pragma once

#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Changes the value that an analysis layer gives to one parameter of a network attribute.
class GPTQUpdateAnalysisLayerAttributeParameter final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"GPTQUpdateAnalysisLayerAttributeParameter",
                                        clsid::kGPTQUpdateAnalysisLayerAttributeParameter};
  explicit GPTQUpdateAnalysisLayerAttributeParameter(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;
};

}  // namespace trellion
