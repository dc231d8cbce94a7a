#pragma once

#include "host/api/network_context.h"
#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Finds where features lie on a network, and stores that in fields of their own.
class GPTQCalculateLocationFields final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCalculateLocationFields", clsid::kGPTQCalculateLocationFields};
  explicit GPTQCalculateLocationFields(IUnknown* outer = nullptr);

  HRESULT get_ParameterList(GPParameters* parameters) override;
  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  /// The analysis of which the input is a class; null for any other input.
  ComPtr<INetworkContext> FindInputAnalysisLayer(IGPValue& input);
  /// A class of an analysis is located on that analysis's network, which then replaces `network`.
  HRESULT TakeNewInput(GPParameters& parameters, ComPtr<IDENetworkDataset>& network, IGPMessages& messages);
  HRESULT TakeNewNetwork(GPParameters& parameters, IDENetworkDataset& network, bool update_values,
                         IGPMessages& messages);

  HRESULT ReadSearchSettings(const GPParameters& parameters, INetworkDataset& network, IGPMessages& messages,
                             LocatorSettings* settings);
  HRESULT MakeLocator(const GPParameters& parameters, INetworkDataset& network, ComPtr<INetworkContext> analysis,
                      IGPMessages& messages, ComPtr<INetworkLocator>* locator);
};

}  // namespace trellion
