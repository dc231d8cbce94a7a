/*
 * Checks the parameters before a run and puts the findings on them as messages. It builds on
 * messages already set: an error on the network or the output workspace skips the checks that need
 * it, and one on the restrictions is lowered to a warning. The rest looks at tolerances, service
 * limits, output names and options that need each other.
 */
#include "host/api/catalog.h"
#include "src/framework/common_solver_parameters.h"
#include "src/framework/network_value.h"
#include "src/services/vehicle_routing/checks.h"
#include "src/services/vehicle_routing/parameters.h"
#include "src/services/vehicle_routing/service_capabilities.h"
#include "src/services/vehicle_routing/tool.h"

namespace trellion {
namespace {

using namespace vehicle_routing;

void CheckAgainstNetwork(const GPParameters& parameters, const NetworkDefinition& network, IGPMessages& messages) {
  // An empty keyword list means that there is no attribute to choose, so the error goes on the
  // network and not on the attribute parameter.
  if (parameters[kTimeAttribute].domain.keywords.empty() || parameters[kDistanceAttribute].domain.keywords.empty())
    messages.SetBadParameter(kNetwork, message::kNeedsTimeAndDistance);
  if (parameters[kPopulateDirections].Flag() && !network.directions)
    messages.SetBadParameter(kPopulateDirections, message::kNetworkLacksDirections);

  AcceptTravelModeDefinition(parameters, kTravelMode, messages);
  // `ChooseTravelMode` is called for its messages, and the mode that it picks is not used here.
  std::optional<TravelMode> mode;
  ChooseTravelMode(parameters, network, messages, &mode);
}

void CheckTolerances(const GPParameters& parameters, IGPMessages& messages) {
  // Zero is accepted here but refused for the simplification tolerance below. A parameter without
  // a value is not checked.
  if (const auto snap = parameters[kSnapTolerance].LinearUnit(); snap && snap->value < 0)
    messages.SetBadParameter(kSnapTolerance, message::kNegativeSearchTolerance);
  if (const auto stray = parameters[kSimplificationTolerance].LinearUnit(); stray && stray->value <= 0)
    messages.SetBadParameter(kSimplificationTolerance, message::kMustBePositive);
}

/// The run drops the restrictions that the network lacks.
void TolerateUnknownRestrictions(IGPMessages& messages) {
  GPMessage finding = messages.Message(kRestrictions);
  if (!finding.IsError()) return;
  finding.severity = Severity::Warning;
  messages.Replace(kRestrictions, std::move(finding));
}

/// Only warns. `CheckOutputNames` makes an error of what may not be overwritten.
void CheckOutputExists(GPTQFunctionBase& tool, const GPParameters& parameters, const Output& output,
                       IGPMessages& messages) {
  const GPParameter& table = parameters[output.parameter];
  if (tool.GPUtilities().Exists(*table.value))
    messages.SetWarningParameter(output.name, message::kOutputExists, {table.Text()});
}

void CheckOutputs(GPTQFunctionBase& tool, const GPParameters& parameters, bool overwrite, IGPMessages& messages) {
  // A workspace in memory is accepted, so any message already on it is cleared before the next
  // line tests for an error.
  if (parameters[kOutputWorkspace].Is(kMemoryWorkspace)) messages.ClearParameterMessage(kOutputWorkspace);
  if (messages.Message(kOutputWorkspace).IsError()) return;
  for (const Output& output : kOutputs) CheckOutputExists(tool, parameters, output, messages);
  CheckOutputNames(tool, parameters, overwrite, messages);
}

}  // namespace

HRESULT GPTQVehicleRoutingProblem::UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment,
                                                  IGPMessages& messages) {
  if (!parameters[kNetwork].IsEmpty() && !messages.Message(kNetwork).IsError()) {
    ComPtr<IDENetworkDataset> network;
    RETURN_IF_FAILED(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &network));
    CheckAgainstNetwork(parameters, network->Definition(), messages);
  }
  CheckTolerances(parameters, messages);
  // Has to follow the network check, so that an error left on the restrictions by then is lowered
  // too.
  TolerateUnknownRestrictions(messages);
  RETURN_IF_FAILED(ReportError(CheckServiceCapabilities(parameters, kServiceCapabilities, messages), messages));
  CheckOutputs(*this, parameters, environment.GetOverwriteOutputs(), messages);
  if (parameters[kSaveRouteData].Flag() && !parameters[kPopulateRouteLines].Flag())
    messages.SetBadParameter(kSaveRouteData, message::kRouteDataNeedsLines);
  return S_OK;
}

}  // namespace trellion
