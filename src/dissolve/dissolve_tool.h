/*
 * Declares the tool through which a user dissolves a network. The framework calls Validate as
 * parameters change and Execute to do the work; both take their input from the parameters they are
 * given.
 */
#pragma once

#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"
#include "trellion/dissolve.h"

namespace trellion {

class GPTQDissolveNetwork final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"GPTQDissolveNetwork", clsid::kGPTQDissolveNetwork};
  explicit GPTQDissolveNetwork(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  // Called by Validate once the network has passed its checks. It sets only the output parameter
  // and writes no dataset.
  HRESULT DeriveOutput(GPParameters& parameters, const ComPtr<IDENetworkDataset>& input, IGPMessages& messages);

  /// Reports its failure.
  template <class Face>
  HRESULT Open(const String& path, IGPMessages& messages, ComPtr<Face>* object);
};

}  // namespace trellion
