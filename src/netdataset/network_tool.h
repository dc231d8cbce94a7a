#pragma once

#include "host/api/network_dataset.h"
#include "src/framework/tool_base.h"

namespace trellion {

/// The base of the tools that change a network in place and hand it on as their output.
class NetworkTool : public GPTQFunctionBase {
 public:
  NetworkTool(IUnknown* outer, const ClassIdentity& identity, StringView tool_name);

 protected:
  enum Parameter { kNetwork, kOutput };

  // Both report their failures.
  HRESULT DecodeNetwork(const GPParameters& parameters, IGPMessages& messages, ComPtr<IDENetworkDataset>* element);
  HRESULT OpenNetwork(const GPParameters& parameters, IGPMessages& messages, ComPtr<INetworkDataset>* network);

  /// Reports the failure of the tool's work, and gives the result of `Execute`.
  HRESULT ReportFailedWork(HRESULT result, IGPMessages& messages);
};

}  // namespace trellion
