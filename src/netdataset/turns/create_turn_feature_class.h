/*
 * Declares the tool that creates a turn feature class: Validate calls CheckNetwork when both a
 * location and a network are given, and Execute calls CompleteRequest before it changes any data.
 */
#pragma once

#include "src/netdataset/turns/turn_tool.h"

namespace trellion {

/// Makes an empty turn feature class, perhaps as a source of a network.
class GPTQCreateTurnFeatureClass final : public TurnTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQCreateTurnFeatureClass", clsid::kGPTQCreateTurnFeatureClass};
  explicit GPTQCreateTurnFeatureClass(IUnknown* outer = nullptr);

  HRESULT get_ParameterList(GPParameters* parameters) override;
  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  HRESULT CheckNetwork(GPParameters& parameters, bool update_values, IGPMessages& messages);
  // Expects a request already filled from the output, edge count and grids, and adds the rest.
  HRESULT CompleteRequest(const GPParameters& parameters, IGPMessages& messages, TurnClassRequest* request);
};

}  // namespace trellion
