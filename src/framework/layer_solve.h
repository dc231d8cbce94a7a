#pragma once

#include <functional>
#include <span>

#include "host/api/analysis_layer.h"
#include "src/framework/tool_base.h"

// Solving an analysis layer, for Solve itself and for the tools that need a result.
namespace trellion {

/// The context that holds the routes: for vehicle routing the one inside its result, and null without that.
ComPtr<INetworkContext> EffectiveContext(INetworkContext& context);

/// Whether the layer holds a valid result with something in it.
bool IsLayerSolved(IAnalysisContext& analysis);

/// That of the context's first class.
HRESULT GetNetworkContextWorkspace(INetworkContext& context, ComPtr<IWorkspace>* workspace);

/// The members of a JSON object. Null for an empty object and for any other text.
ComPtr<IPropertySet> ParseSolverOverrides(StringView json);

/// The message for one of a solver's failures.
struct SolveFailureCode {
  HRESULT result;
  message::Code code;
};

/// `own_codes` go before those that all tools tell apart.
message::Code MessageForFailedSolve(HRESULT result, std::span<const SolveFailureCode> own_codes = {});

/// What differs between the tools that solve.
struct SolvePlan {
  /// Runs inside the edit session. `partial` tells that something had to be left out.
  std::function<HRESULT(bool* partial)> solve;
  /// When set, a failed solve is told in warnings, and is no failure of the tool.
  bool continue_on_failure = false;
  /// Beyond those that all tools tell apart.
  std::span<const SolveFailureCode> failure_codes = {};
};

/// Refreshes the time of day, solves in an edit session, reports the outcome, and makes `output` show the layer as it
/// then is. A solve that fails or is cancelled keeps no edits, even when the run goes on: its message names the
/// locations that were wrong.
HRESULT RunSolvePlan(GPTQFunctionBase& tool, IAnalysisContext& analysis, const SolvePlan& plan, IGPValue& output,
                     IGPMessages& messages, bool* solved);

/// The same with the layer's own solver, skipping invalid locations. It leaves the layer as the Solve tool would.
HRESULT SolveLayerInEditSession(GPTQFunctionBase& tool, IAnalysisContext& analysis, IGPValue& output,
                                ITrackCancel* cancel, IGPMessages& messages);

}  // namespace trellion
