/*
 * Declares the tool that saves a network dataset's definition as an XML template: `UpdateMessages`
 * accepts only a geodatabase network, and `Execute` opens the network and writes the file.
 */
#pragma once

#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"

namespace trellion {

class GPTQCreateTemplateFromNetworkDataset final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreateTemplateFromNetworkDataset",
                                        clsid::kGPTQCreateTemplateFromNetworkDataset};
  explicit GPTQCreateTemplateFromNetworkDataset(IUnknown* outer = nullptr);

  HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;
};

}  // namespace trellion
