/*
 * Runs a solve on an analysis layer inside an edit session and reports how it ended.
 * `RunSolvePlan` is the frame: it starts the edits, refreshes the time of day, calls the plan's
 * function, saves or discards the edits, and then refreshes the tool's output value.
 * `SolveLayerInEditSession` supplies a plan that uses the layer's own solver and also writes the
 * layer's directions. Solver settings are changed in place through references, so whatever must
 * not last is put back by scope guards.
 */
#include "src/framework/layer_solve.h"

#include <algorithm>
#include <utility>

#include "host/api/json.h"
#include "host/api/traversal.h"
#include "platform/scope_exit.h"
#include "src/framework/directions_classes.h"
#include "src/framework/layer_values.h"
#include "src/framework/time_of_day.h"
#include "src/framework/update_scopes.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

constexpr SolveFailureCode kFailureCodes[] = {
    {E_ABORT, message::kSolveCancelled},
    {solve_error::kTooFewLocations, message::kTooFewLocations},
    {solve_error::kNoSolution, message::kNoSolution},
    {solve_error::kInconsistentInputs, message::kInconsistentInputs},
    {solve_error::kInvalidLocations, message::kInvalidLocations},
};

/// The update scopes and the edit session around a solve. Nothing lasts unless it is saved.
class SolveEdits {
 public:
  // The update scopes are opened before the session, and `End` closes them in reverse. A failure
  // part way leaves the scopes already begun to the members' destructors.
  HRESULT Start(IAnalysisContext& analysis, INetworkContext& context) {
    ComPtr<IWorkspace> workspace;
    RETURN_IF_FAILED(GetNetworkContextWorkspace(context, &workspace));
    RETURN_IF_FAILED(BeginClassUpdateScopes(context, scopes_));
    RETURN_IF_FAILED(BeginContextPartUpdateScopes(analysis, scopes_));
    return session_.Start(*workspace);
  }

  HRESULT End(bool save) {
    // The session is settled first, so that the flush of the scopes comes after its edits have
    // been kept or dropped.
    RETURN_IF_FAILED(save ? session_.Save() : session_.Discard());
    return FlushPendingEdits(scopes_);
  }

 private:
  UpdateScopes scopes_;
  EditSession session_;
};

// Either fails the tool with one error, or tells the same in warnings: that the run goes on, the
// message for the code, and the solver's own reason if it gave one.
void ReportFailedSolve(GPTQFunctionBase& tool, HRESULT result, String reason, const SolvePlan& plan,
                       IGPMessages& messages) {
  if (!plan.continue_on_failure) {
    tool.Fail(Failure(result, std::move(reason)), messages, MessageForFailedSolve(result, plan.failure_codes));
    return;
  }
  messages.AddWarning(message::kSolveFailedButContinues);
  messages.AddWarning(MessageForFailedSolve(result, plan.failure_codes));
  if (!reason.empty()) messages.AddText(reason, Severity::Warning);
}

HRESULT RefreshOutput(GPTQFunctionBase& tool, INetworkContext& context, IGPValue& output, IGPMessages& messages) {
  ComPtr<IGPTQLayer2> layer;
  const HRESULT decoded = tool.Utilities()->GetTQLayerFromValue(&output, &layer);
  if (FAILED(decoded)) return tool.Fail(decoded, messages, message::kNotAnAnalysisLayer);
  return tool.ReportError(FillLayerValue(context, output.GetAsText(), *layer), messages);
}

/// The stored directions refer to the rows of the routes, so they must not outlast them.
HRESULT SolveWithDirections(IAnalysisContext& analysis, INetworkContext& context, ITrackCancel* cancel,
                            IGPMessages& messages, bool* partial) {
  // Has to come before the solve, which replaces the routes that the stored directions refer to.
  // S_FALSE marks a layer that gets no directions; it is no failure, so it passes the checks below
  // without a warning.
  const HRESULT prepared = IsValueTwoOrFour(analysis) ? PrepareDirectionsClasses(analysis) : S_FALSE;
  RETURN_IF_FAILED(context.Solver()->Solve(context, &messages, cancel, partial));
  // If the preparation failed, its result stands in for the writing, so the solve still counts and
  // only a warning follows. Cancelling is the exception and ends the run.
  const HRESULT written = prepared == S_OK ? GenerateLayerDirections(analysis, cancel) : prepared;
  if (written == E_ABORT) return written;
  if (FAILED(written)) messages.AddWarning(message::kDirectionsOutputFailed);
  ClearErrorInfo();
  return S_OK;
}

}  // namespace

ComPtr<INetworkContext> EffectiveContext(INetworkContext& context) {
  if (context.Solver()->Kind() != AnalysisKind::VehicleRouting) return &context;
  const auto holder = As<IRouteContextHolder>(context.Result());
  return holder ? holder->RouteContext() : nullptr;
}

bool IsLayerSolved(IAnalysisContext& analysis) {
  ComPtr<INetworkContext> context;
  if (FAILED(analysis.OpenContext(&context))) return false;
  const ComPtr<INetworkContext> effective = EffectiveContext(*context);
  const ComPtr<IAnalysisResult> result = effective ? effective->Result() : nullptr;
  const auto traversal = As<ITraversalResult>(result);
  // `traversal` is tested first, because it is null when there is no result, and `result` may be
  // used only after that.
  return traversal && result->IsValid() && traversal->HasElements();
}

HRESULT GetNetworkContextWorkspace(INetworkContext& context, ComPtr<IWorkspace>* workspace) {
  const std::vector<ClassDefinition> classes = context.ClassDefinitions();
  if (classes.empty()) return E_UNEXPECTED;
  ComPtr<ITable> first;
  RETURN_IF_FAILED(context.OpenClass(classes.front().name, &first));
  return Return(workspace, first->Workspace());
}

ComPtr<IPropertySet> ParseSolverOverrides(StringView json) {
  const auto reader = Create<IJSONObjectRead>(clsid::kJSONObject);
  ComPtr<IPropertySet> members;
  if (reader && SUCCEEDED(reader->Parse(json, &members)) && !members->Properties().empty()) return members;
  // Text that is not a JSON object is an ordinary answer here, so the parser's error information
  // is dropped.
  ClearErrorInfo();
  return nullptr;
}

message::Code MessageForFailedSolve(HRESULT result, std::span<const SolveFailureCode> own_codes) {
  // The tool's own table is searched first, so an entry there for E_ABORT would win over the
  // general message for a cancelled solve. A code in neither table gets the general failure
  // message.
  for (const std::span<const SolveFailureCode> table : {own_codes, std::span<const SolveFailureCode>(kFailureCodes)}) {
    if (const auto found = std::ranges::find(table, result, &SolveFailureCode::result); found != table.end())
      return found->code;
  }
  return message::kSolveFailed;
}

HRESULT RunSolvePlan(GPTQFunctionBase& tool, IAnalysisContext& analysis, const SolvePlan& plan, IGPValue& output,
                     IGPMessages& messages, bool* solved) {
  // Cleared first, so that every early return reports an unsolved layer.
  RETURN_IF_FAILED(Return(solved, false));
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(tool.ReportError(analysis.OpenContext(&context), messages));
  SolveEdits edits;
  if (const HRESULT started = edits.Start(analysis, *context); FAILED(started))
    return tool.FailToStartEditing(Failure(E_FAIL, TakeErrorInfo(started)), messages);

  TimeSettings& time = context->Solver()->Settings().time;
  const Date earlier_time = time.time_of_day;
  RefreshTimeOfDay(time);
  ReportTimeOfDay(*context->Solver(), messages);
  // Runs on each way out until it is dismissed, which happens only when both the solve and the
  // save succeeded. A result whose edits were not kept is thus discarded.
  ScopeExit undo([&] {
    time.time_of_day = earlier_time;
    context->DiscardResult();
  });

  bool partial = false;
  const HRESULT result = plan.solve(&partial);
  // Taken before the edits are ended, since those calls may set error information of their own.
  String reason = TakeErrorInfo(result);
  const HRESULT saved = edits.End(SUCCEEDED(result));
  if (FAILED(saved)) tool.Fail(saved, messages, message::kCannotSaveEdits);

  if (FAILED(result)) {
    // The guard would restore the time only on return, after the output has been refreshed, so it
    // is put back here for the output to show the earlier one.
    time.time_of_day = earlier_time;
    ReportFailedSolve(tool, result, std::move(reason), plan, messages);
  } else if (SUCCEEDED(saved)) {
    undo.Dismiss();
    *solved = true;
    if (partial) messages.AddWarning(message::kPartialSolution);
  }
  if (result != E_ABORT) RETURN_IF_FAILED(RefreshOutput(tool, *context, output, messages));
  // With `continue_on_failure`, a failed solve whose edits were discarded properly returns S_OK
  // while `solved` stays false. Callers that go on must therefore look at `solved`.
  if (FAILED(result) && (!plan.continue_on_failure || FAILED(saved))) return result;
  return FAILED(saved) ? saved : S_OK;
}

HRESULT SolveLayerInEditSession(GPTQFunctionBase& tool, IAnalysisContext& analysis, IGPValue& output,
                                ITrackCancel* cancel, IGPMessages& messages) {
  const auto solve = [&](bool* partial) {
    ComPtr<INetworkContext> context;
    RETURN_IF_FAILED(analysis.OpenContext(&context));
    const ComPtr<INetworkSolver> solver = context->Solver();
    // The layer is saved with its settings, and asking for its result is not meant to change them.
    bool& skips = solver->Settings().ignore_invalid_locations;
    // Runs when this function ends, before the output is refreshed, so the output shows the user's
    // setting rather than the temporary true.
    const ScopeExit restore([&skips, earlier = std::exchange(skips, true)] { skips = earlier; });
    // Null for solvers without route settings. This value is not restored: a layer whose stops
    // hold no time windows is left with their use switched off.
    if (auto* route = SettingsOf<RouteSettings>(*solver)) route->use_time_windows = HasTimeWindows(*context);
    return SolveWithDirections(analysis, *context, cancel, messages, partial);
  };
  bool solved = false;
  return RunSolvePlan(tool, analysis, {solve}, output, messages, &solved);
}

}  // namespace trellion
