#pragma once

#include "host/api/network_context.h"
#include "host/api/server_log.h"
#include "src/framework/tool_base.h"
#include "trellion/class_ids.h"

namespace trellion {

/// SolveVehicleRoutingProblem: solves in one call, from tables to tables, and makes no layer.
class GPTQVehicleRoutingProblem final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"GPTQVehicleRoutingProblem", clsid::kGPTQVehicleRoutingProblem};
  explicit GPTQVehicleRoutingProblem(IUnknown* outer = nullptr);

  HRESULT get_ParameterList(GPParameters* parameters) override;
  HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) override;
  HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages) override;
  /// A solve that fails is told in warnings and in "solve_succeeded", and is no failure of the tool.
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  HRESULT RefreshInputSchemas(GPParameters& parameters);
  /// Gives an input that is empty a table without rows, which shows the fields that it may have.
  HRESULT RefreshInputSchema(GPParameter& input, StringView class_name);
  HRESULT DescribeOutputs(GPParameters& parameters);
  /// A class as it is before there is a network.
  HRESULT FindPlainClass(StringView name, ClassDefinition* definition);

  ComPtr<INetworkContext> plain_context_;
  // Either may be null.
  ComPtr<IServerLogger> server_log_ = Create<IServerLogger>(clsid::kServerLogger);
  ComPtr<ITimerService> timer_service_ = Create<ITimerService>(clsid::kTimerService);
};

}  // namespace trellion
