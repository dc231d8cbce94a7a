#pragma once

#include <cstdint>
#include <functional>

#include "host/api/network_context.h"
#include "src/services/vehicle_routing/call.h"
#include "src/services/vehicle_routing/parameters.h"
#include "src/services/vehicle_routing/service_capabilities.h"
#include "src/services/vehicle_routing/step_timer.h"

namespace trellion::vehicle_routing {

/// One execution of the tool, on an analysis in memory.
class Run {
 public:
  /// The log and the timer service may be null.
  Run(const Call& call, ComPtr<IServerLogger> log, ComPtr<ITimerService> timer_service);

  /// The description of a failure is left for the caller to report.
  HRESULT Execute();

 private:
  HRESULT OpenAnalysis();
  HRESULT CompleteInputs();
  HRESULT ForceHierarchyIfSpread();
  HRESULT CheckOutputs();
  HRESULT Solve();
  HRESULT WriteOutputs();
  /// Replaces one output, wholly or not at all.
  HRESULT WriteOutput(Parameter index, const std::function<HRESULT(ITable&)>& fill);
  HRESULT WriteRouteDataOutput();

  /// Records the step that has just ended, and begins the next.
  void Log(std::int32_t code, StringView text);

  const Call call_;
  GPParameters& parameters_ = call_.parameters;
  IGPMessages& messages_ = call_.messages;
  ComPtr<IServerLogger> log_;
  StepTimer timer_;

  ServiceLimits limits_;
  ComPtr<INetworkSolver> solver_;
  ComPtr<INetworkContext> context_;
  ComPtr<IWorkspace> output_workspace_;
  bool solved_ = false;
};

}  // namespace trellion::vehicle_routing
