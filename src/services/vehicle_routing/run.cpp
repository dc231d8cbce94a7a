/*
 * Carries one solve from parameters to output tables. `Execute` calls the steps in a fixed order,
 * and they hand on their results in the members: the solver and its context come first, then
 * limits, settings and rows, then the output workspace, then `solved_`. A step that returns a
 * failure ends the run, but a solve that fails without being cancelled returns success, so the
 * outputs are still made. The writing runs inside one edit session, with a nested session for each
 * table.
 */
#include "src/services/vehicle_routing/run.h"

#include <algorithm>
#include <utility>

#include "host/api/archive.h"
#include "src/framework/directions_features.h"
#include "src/framework/layer_solve.h"
#include "src/framework/network_attributes.h"
#include "src/framework/network_value.h"
#include "src/framework/output_classes.h"
#include "src/services/route_data/route_data_archive.h"
#include "src/services/route_data/route_data_writer.h"
#include "src/services/vehicle_routing/checks.h"
#include "src/services/vehicle_routing/inputs.h"
#include "src/services/vehicle_routing/loaded_classes.h"
#include "src/services/vehicle_routing/outputs.h"
#include "src/services/vehicle_routing/settings.h"

namespace trellion::vehicle_routing {
namespace {

constexpr std::int32_t kLogLevel = 5;

enum LogCode : std::int32_t {
  kNetworkOpened = 13500,
  kSolved = 13502,
  kUnassignedStopsWritten = 13503,
  kStopsWritten = 13504,
  kRoutesWritten = 13505,
  kDirectionsWritten = 13506,
  kRouteDataWritten = kDirectionsWritten,
};

/// The tool makes no layer, even when it is asked to save one.
void ClearOutputLayer(GPParameters& parameters) { parameters[kOutLayer].value->Empty(); }

}  // namespace

Run::Run(const Call& call, ComPtr<IServerLogger> log, ComPtr<ITimerService> timer_service)
    : call_(call), log_(std::move(log)), timer_(std::move(timer_service)) {}

// The order matters. `LoadInputs` takes the limits, the settings go on before
// `ForceHierarchyIfSpread` reads the hierarchy setting, and the output checks come before the
// solve, so that a name that cannot be used is refused without waiting for it.
HRESULT Run::Execute() {
  RETURN_IF_FAILED(OpenAnalysis());
  RETURN_IF_FAILED(ReadServiceLimits(*parameters_[kServiceCapabilities].value, messages_, &limits_));
  RETURN_IF_FAILED(ApplySolverParameters(call_, *context_));
  RETURN_IF_FAILED(LoadInputs(call_, limits_, *context_));
  RETURN_IF_FAILED(CompleteInputs());
  RETURN_IF_FAILED(CheckOutputs());
  RETURN_IF_FAILED(Solve());
  return WriteOutputs();
}

// The network is needed twice: as a description, from which the context is created, and opened, to
// be bound to that context. `ForceHierarchyIfSpread` asks the context for its network, so it has
// to run after `Bind`.
HRESULT Run::OpenAnalysis() {
  if (FAILED(Create(clsid::kVehicleRoutingProblemSolver, &solver_))) return E_UNEXPECTED;
  ComPtr<IDENetworkDataset> element;
  RETURN_IF_FAILED(DecodeNetworkParameter(call_.tool.Context(), parameters_, kNetwork, messages_, &element));
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(
      GetNetworkDatasetFromValue(call_.tool.Context(), parameters_[kNetwork].value.Get(), &messages_, &network));
  Log(kNetworkOpened, FormatMessage(text::kLogNetworkOpened, network->CatalogPath()));

  RETURN_IF_FAILED(solver_->CreateContext(*element, solver_->Name(), &context_));
  context_->Bind(*network);
  return S_OK;
}

HRESULT Run::CompleteInputs() {
  RETURN_IF_FAILED(CheckMaxOrderCount(*context_, limits_.orders_per_route, messages_));
  if (parameters_[kClusterRoutes].Flag(true)) RETURN_IF_FAILED(WriteRouteSeedPoints(*context_));
  std::int32_t capacity_count = 0;
  RETURN_IF_FAILED(LoadSpecialtiesAndCapacityCount(*context_, &capacity_count));
  // The solver gets a count of at least 1, so inputs that yield 0 capacities still count as one.
  // The pointer needs no test here because `ApplySolverParameters` has already returned
  // `E_UNEXPECTED` for a solver without these settings.
  SettingsOf<VehicleRoutingSettings>(*solver_)->capacity_count = std::max(capacity_count, 1);
  RETURN_IF_FAILED(ForceHierarchyIfSpread());

  std::int32_t unlocated = 0;
  RETURN_IF_FAILED(DeleteUnlocatedRows(*context_, analysis_class::kPointBarriers, &unlocated));
  if (unlocated > 0)
    messages_.AddWarning(message::kBarriersNotLocated, {ToString(unlocated), parameters_[kPointBarriers].name});
  return S_OK;
}

HRESULT Run::ForceHierarchyIfSpread() {
  // A reference into the solver's own settings: `SpreadsBeyond` writes its answer straight through
  // it, and so can turn the hierarchy on for the solve.
  bool& uses_hierarchy = solver_->Settings().hierarchy.use;
  if (limits_.hierarchy_distance <= 0 || uses_hierarchy ||
      !GetNetworkHierarchyState(context_->Network()->Definition()).present)
    return S_OK;
  const NetworkUnits units = DistanceUnitsFromKeyword(parameters_[kDistanceUnits].Text());
  // The limit is in the tool's distance units and is handed over in metres, so 50 with miles
  // chosen becomes about 80,467.
  RETURN_IF_FAILED(
      SpreadsBeyond(*context_, ConvertUnits(limits_.hierarchy_distance, units, NetworkUnits::Meters), &uses_hierarchy));
  if (uses_hierarchy) messages_.AddWarning(message::kHierarchyForced);
  return S_OK;
}

HRESULT Run::CheckOutputs() {
  RETURN_IF_FAILED(call_.tool.GPUtilities().Open(*parameters_[kOutputWorkspace].value, &output_workspace_));
  RETURN_IF_FAILED(CheckOutputNames(call_.tool, parameters_, call_.environment.GetOverwriteOutputs(), messages_));
  if (!parameters_[kSaveRouteData].Flag() || !parameters_[kOutRouteData].IsEmpty()) return S_OK;
  return call_.Refuse(Failure(E_UNEXPECTED, u"Route data goes to the scratch workspace, and none is set on disk."),
                      message::kRouteDataFailed);
}

HRESULT Run::Solve() {
  // Starts a new lap, so the time logged for the solve leaves out the loading and checking before
  // it.
  timer_.Lap();
  bool partial = false;
  const HRESULT result = solver_->Solve(*context_, &messages_, call_.cancel, &partial);
  // Taken straight after the solve, because a later call on this thread may replace the error
  // information.
  const String reason = TakeErrorInfo(result);
  solved_ = SUCCEEDED(result);
  parameters_[kSolveSucceeded].SetFlag(solved_);

  if (result == E_ABORT) messages_.AddError(message::kSolveCancelled);
  if (solved_ && partial) messages_.AddWarning(message::kPartialSolution);
  Log(kSolved, LoadText(text::kLogSolved));
  if (solved_) return S_OK;
  messages_.AddWarning(message::kSolveFailedButContinues);
  // A cancelled solve ends the run here, before the outputs are written. Any other failure goes on
  // to `return S_OK`, with the reason told as warnings and `solved_` false.
  if (result == E_ABORT) return E_ABORT;
  messages_.AddWarning(MessageForFailedSolve(result));
  if (!reason.empty()) messages_.AddText(reason, Severity::Warning);
  return S_OK;
}

HRESULT Run::WriteOutputs() {
  INetworkContext& context = *context_;
  ClearOutputLayer(parameters_);
  // The outputs are made together or not at all, so a step that fails or is cancelled leaves the earlier ones as they were.
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*output_workspace_));

  RETURN_IF_FAILED(
      WriteOutput(kOutUnassignedStops, [&](ITable& table) { return WriteUnassignedStops(context, solved_, table); }));
  Log(kUnassignedStopsWritten, LoadText(text::kLogUnassignedStopsWritten));

  // After a failed solve the table is still replaced, but left without rows.
  RETURN_IF_FAILED(WriteOutput(kOutStops, [&](ITable& table) { return solved_ ? WriteStops(context, table) : S_OK; }));
  Log(kStopsWritten, LoadText(text::kLogStopsWritten));

  const bool with_lines = parameters_[kPopulateRouteLines].Flag();
  RETURN_IF_FAILED(WriteOutput(kOutRoutes, [&](ITable& table) { return WriteRoutes(context, with_lines, table); }));
  Log(kRoutesWritten, LoadText(text::kLogRoutesWritten));

  const bool with_directions = solved_ && parameters_[kPopulateDirections].Flag();
  RETURN_IF_FAILED(WriteOutput(
      kOutDirections, [&](ITable& table) { return with_directions ? WriteDirections(call_, context, table) : S_OK; }));
  Log(kDirectionsWritten, LoadText(text::kLogDirectionsWritten));

  if (solved_ && parameters_[kSaveRouteData].Flag()) {
    if (const HRESULT written = WriteRouteDataOutput(); FAILED(written))
      return call_.Refuse(written, message::kRouteDataFailed);
  } else {
    parameters_[kOutRouteData].value->Empty();
  }
  Log(kRouteDataWritten, LoadText(text::kLogRouteDataWritten));
  return edits.Save();
}

HRESULT Run::WriteOutput(Parameter index, const std::function<HRESULT(ITable&)>& fill) {
  IGPValue& output = *parameters_[index].value;
  ComPtr<IDETable> description;
  RETURN_IF_FAILED(Query(&output, &description));
  FieldDefs fields = description->Fields();
  // Applies to an output with shapes: the geometry definition of its shape field is copied from
  // the analysis's routes class before the table is created.
  if (As<IDEFeatureClass>(description)) {
    ComPtr<ITable> routes;
    RETURN_IF_FAILED(context_->OpenClass(analysis_class::kRoutes, &routes));
    RETURN_IF_FAILED(CopyShapeFieldGeometryDef(fields, *routes));
  }

  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*output_workspace_));
  // Removes the old table inside the session, so a failure in creating or filling the new one
  // leaves `Save` uncalled and the old table in place.
  const HRESULT cleared = call_.tool.GPUtilities().DeleteOutput(output, call_.environment.GetOverwriteOutputs());
  if (FAILED(cleared)) return call_.Refuse(cleared, message::kOutputExists, {output.GetAsText()});
  ComPtr<ITable> table;
  RETURN_IF_FAILED(CreateOutputClass(output, fields, GetOutputCoordinateSystem(call_.environment).Get(), &table));
  RETURN_IF_FAILED(fill(*table));
  return edits.Save();
}

HRESULT Run::WriteRouteDataOutput() {
  const SolverSettings& settings = solver_->Settings();
  // With no travel mode on the solver, the route data records the current settings as a custom
  // one.
  const ComPtr<ITravelMode> mode = MakeTravelMode(settings.travel_mode.value_or(CreateCustomTravelMode(settings)));
  const auto archive = Create<IArchive>(clsid::kArchive);
  if (!mode || !archive) return E_UNEXPECTED;

  const auto fill = [&](IWorkspace& workspace) {
    return RouteDataWriter(*context_, workspace, mode->ToText(), GetOutputCoordinateSystem(call_.environment).Get())
        .Write(parameters_[kPopulateDirections].Flag(), call_.cancel, messages_, nullptr);
  };
  // `WriteGeodatabaseArchive` hands over the path first, while `Pack` takes the folder first.
  const auto pack = [&](StringView path, StringView folder) { return archive->Pack(folder, path); };
  return WriteGeodatabaseArchive(parameters_[kOutRouteData].Text(), call_.environment.GetOverwriteOutputs(), fill, pack,
                                 messages_);
}

// The elapsed time is read before `Lap` starts it again, and the lap is taken even when there is
// no logger.
void Run::Log(std::int32_t code, StringView text) {
  if (log_) log_->LogMessage(kLogLevel, u"GPTQVehicleRoutingProblem.Execute", code, timer_.Elapsed(), text);
  timer_.Lap();
}

}  // namespace trellion::vehicle_routing
