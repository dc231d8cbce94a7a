/*
 * Runs the Solve tool: validates its parameters, sets the run's options on the layer's solver,
 * solves locally or on a routing service, and writes directions where they can be stored. Validate
 * copies the input layer to the output parameter and shows the layer's stored switch there.
 * Execute checks the service limits, then gives RunSolvePlan a function that does the solve.
 * Options for one run are put back by scope guards, while the switch for invalid locations stays
 * with the solver and the output layer once a run succeeds.
 */
#include "src/solve/solve.h"

#include <utility>

#include "platform/scope_exit.h"
#include "src/framework/directions_classes.h"
#include "src/framework/layer_solve.h"
#include "src/framework/layer_values.h"
#include "src/framework/shared_parameters.h"
#include "src/resources/solve_texts.h"
#include "src/solve/service_solve.h"

namespace trellion {
namespace {

// Positions in kParameters, so the two must change together. Counting starts at 1 because the
// input layer is at 0.
enum Parameter { kIgnoreInvalids = 1, kTerminateOnError, kSimplification, kOutput, kSucceeded, kOverrides };

constexpr ParameterRow kParameters[] = {
    CreateInNetworkAnalysisLayerParameter(),
    Switch(u"ignore_invalids", text::kIgnoreInvalidLocations, {u"SKIP", u"HALT"}, true),
    Switch(u"terminate_on_solve_error", text::kTerminateOnSolveError, {u"TERMINATE", u"CONTINUE"}, true),
    Optional(u"simplification_tolerance", text::kSimplificationTolerance, Type::LinearUnit),
    CreateDerivedLayerParameter(),
    Derived(u"solve_succeeded", text::kSolveSucceeded, Type::Boolean).Default(u"false"),
    Optional(u"overrides", text::kOverrides, Type::String),
};

constexpr SolveFailureCode kFailureCodes[] = {
    {solve_error::kInvalidInput, message::kInvalidSolverInput},
    {solve_error::kNetworkNotBuilt, message::kNetworkNotBuilt},
};

// Read by ShowIgnoreInvalids and written by KeepIgnoreInvalids, so one run's choice appears when
// the tool is next validated on that layer.
constexpr StringView kIgnoreInvalidsKey = u"IgnoreInvalidLocations";

/// The switch shows the layer's setting until the user gives one.
HRESULT ShowIgnoreInvalids(GPParameter& ignore_invalids, IGPTQLayerImpl& layer) {
  ComPtr<IPropertySet> properties;
  RETURN_IF_FAILED(layer.get_GenericProperties(&properties));
  if (!properties || ignore_invalids.altered) return S_OK;
  const Variant stored = properties->GetProperty(kIgnoreInvalidsKey);
  // A stored value of another type is passed over, and the switch keeps what it shows.
  if (stored.Type() == VT_BOOL) ignore_invalids.SetFlag(*stored.ToBool());
  return S_OK;
}

/// A run that stands leaves the switch that the user gave with the layer, for its next solve; one that fails does not.
HRESULT KeepIgnoreInvalids(const GPParameter& ignore_invalids, IGPTQLayerImpl& layer) {
  ComPtr<IPropertySet> properties;
  RETURN_IF_FAILED(layer.get_GenericProperties(&properties));
  // Without a choice of the user's, the stored value is left alone rather than overwritten with
  // the default.
  if (!properties || !ignore_invalids.altered) return S_OK;
  properties->SetProperty(kIgnoreInvalidsKey, ignore_invalids.Flag(true));
  return layer.put_GenericProperties(properties.Get());
}

/// The options that hold for one solve only.
class ScopedSolverOptions {
 public:
  // The earlier values are saved in the initializer list, before the body changes them. A
  // parameter that yields no value leaves the layer's own setting in force.
  ScopedSolverOptions(SolverSettings& settings, const GPParameters& parameters)
      : settings_(settings), tolerance_(settings.simplification_tolerance), overrides_(settings.overrides) {
    if (const auto tolerance = parameters[kSimplification].LinearUnit()) settings.simplification_tolerance = tolerance;
    if (const auto overrides = ParseSolverOverrides(parameters[kOverrides].Text())) settings.overrides = overrides;
  }
  // A copy would put the earlier values back a second time, at the end of its own life.
  ScopedSolverOptions(const ScopedSolverOptions&) = delete;
  ScopedSolverOptions& operator=(const ScopedSolverOptions&) = delete;
  ~ScopedSolverOptions() {
    settings_.simplification_tolerance = tolerance_;
    settings_.overrides = overrides_;
  }

 private:
  SolverSettings& settings_;
  std::optional<Distance> tolerance_;
  ComPtr<IPropertySet> overrides_;
};

/// The routes are found all the same, and the solve stands.
void WarnOfMissingDirections(HRESULT result, IGPMessages& messages) {
  messages.AddWarning(message::kDirectionsOutputFailed);
  if (const String reason = TakeErrorInfo(result); !reason.empty()) messages.AddText(reason, Severity::Warning);
}

}  // namespace

GPTQSolve::GPTQSolve(IUnknown* outer) : LayerTool(outer, kClass, u"Solve", Packed<kParameters>) {}

HRESULT GPTQSolve::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                            IGPMessages& messages) {
  InternalValidate(parameters, update_values, environment, messages);
  // Stops before the layer is decoded and copied, as those steps need valid parameters.
  if (messages.HasError()) return S_FALSE;
  const ComPtr<IGPTQLayer2> layer = DecodeLayer(parameters, messages);
  if (!layer) return S_OK;
  RETURN_IF_FAILED(ReportError(CopyLayer(*layer, parameters[kOutput]), messages));
  const auto output = As<IGPTQLayerImpl>(parameters[kOutput].value);
  RETURN_IF_FAILED(ReportError(ShowIgnoreInvalids(parameters[kIgnoreInvalids], *output), messages));

  const std::optional<Distance> tolerance = parameters[kSimplification].LinearUnit();
  if (tolerance && tolerance->value <= 0) messages.SetBadParameter(kSimplification, message::kMustBePositive);
  return S_OK;
}

HRESULT GPTQSolve::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager&,
                           IGPMessages& messages) {
  Analysis analysis;
  RETURN_IF_FAILED(OpenAnalysis(parameters, messages, &analysis));
  INetworkContext& context = *analysis.context;
  // Comes before any setting is changed, so a layer over the limit is refused with its solver as
  // it was.
  RETURN_IF_FAILED(ReportError(CheckServiceLimits(context, messages), messages));
  const ComPtr<INetworkSolver> solver = context.Solver();
  // A reference into the solver's settings, so the assignment in the guard below reaches the
  // solver itself.
  bool& skips = solver->Settings().ignore_invalid_locations;
  // Sets the run's switch and remembers the earlier one in a single step. Every return before
  // Dismiss() puts the earlier one back.
  ScopeExit restore([&skips, earlier = std::exchange(skips, parameters[kIgnoreInvalids].Flag(true))] {
    skips = earlier;
  });
  if (auto* route = SettingsOf<RouteSettings>(*solver)) route->use_time_windows = HasTimeWindows(context);

  const bool is_remote = IsRoutingService(context.NetworkElement().Get());
  const auto solve = [&](bool* partial) {
    // Lives only as long as this call, so tolerance and overrides are back in place when
    // RunSolvePlan goes on.
    const ScopedSolverOptions options(solver->Settings(), parameters);
    // Needed ahead of a remote solve as well, which expects the directions classes to be empty,
    // although only the local path uses the answer.
    const bool has_directions = PrepareDirections(analysis, messages);
    if (is_remote) return SolveOnRoutingService(*analysis.layer, cancel, messages);
    RETURN_IF_FAILED(solver->Solve(context, &messages, cancel, partial));
    return has_directions ? WriteDirections(analysis, cancel, messages) : S_OK;
  };
  // The parameter says whether to terminate and the plan takes the opposite, so TERMINATE gives
  // false here.
  const SolvePlan plan{solve, !parameters[kTerminateOnError].Flag(true), kFailureCodes};
  bool solved = false;
  HRESULT result = RunSolvePlan(*this, *analysis.layer, plan, *parameters[kOutput].value, messages, &solved);
  if (SUCCEEDED(result)) {
    // From here on the solver keeps the switch that this run used.
    restore.Dismiss();
    if (const auto output = As<IGPTQLayerImpl>(parameters[kOutput].value))
      result = ReportError(KeepIgnoreInvalids(parameters[kIgnoreInvalids], *output), messages);
  }
  // Needs both: a run can end without failure and still not have solved, and storing the switch
  // can fail after a solve.
  parameters[kSucceeded].SetFlag(solved && SUCCEEDED(result));
  return result;
}

bool GPTQSolve::PrepareDirections(const Analysis& analysis, IGPMessages& messages) {
  if (!IsValueTwoOrFour(*analysis.layer)) return false;
  const HRESULT prepared = PrepareDirectionsClasses(*analysis.layer);
  if (FAILED(prepared)) WarnOfMissingDirections(prepared, messages);
  // Only S_OK allows writing; another success code answers false without a warning.
  return prepared == S_OK;
}

HRESULT GPTQSolve::WriteDirections(const Analysis& analysis, ITrackCancel* cancel, IGPMessages& messages) {
  // With no result on the context there is nothing to describe, which is a warning and not a
  // failure.
  if (!analysis.context->Result()) {
    messages.AddWarning(message::kDirectionsOutputFailed);
    return S_OK;
  }
  const HRESULT written = GenerateLayerDirections(*analysis.layer, cancel);
  // Tested before FAILED, which E_ABORT satisfies too: a cancelled run would otherwise end as a
  // success with a warning.
  if (written == E_ABORT) return written;
  if (FAILED(written)) WarnOfMissingDirections(written, messages);
  return S_OK;
}

}  // namespace trellion
