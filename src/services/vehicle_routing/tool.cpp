/*
 * Presents the tool to its host and starts a run. Asking for the parameters builds a fresh list
 * each time and fills in what needs the solver's class definitions: schemas for the empty inputs
 * and fields for the outputs. Those definitions come from a context on an empty network element,
 * made once and kept. `Execute` does its work in a temporary `Run` and turns its result into
 * messages.
 */
#include "src/services/vehicle_routing/tool.h"

#include "src/framework/attribute_parameter_table.h"
#include "src/framework/directions_features.h"
#include "src/services/vehicle_routing/field_sets.h"
#include "src/services/vehicle_routing/parameters.h"
#include "src/services/vehicle_routing/run.h"
#include "src/services/vehicle_routing/service_capabilities.h"

namespace trellion {

using namespace vehicle_routing;

GPTQVehicleRoutingProblem::GPTQVehicleRoutingProblem(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"SolveVehicleRoutingProblem", ParameterRows(), Generation::Newer) {}

HRESULT GPTQVehicleRoutingProblem::get_ParameterList(GPParameters* parameters) {
  // Built aside and moved out at the end, so a failure on the way leaves the caller's list
  // untouched.
  GPParameters list;
  RETURN_IF_FAILED(GPTQFunctionBase::get_ParameterList(&list));
  RETURN_IF_FAILED(RefreshInputSchemas(list));
  RETURN_IF_FAILED(FillAttributeParameterValuesTable(list[kAttributeParameters].value.Get(), nullptr));
  AddDefaultServiceCapabilities(*As<IGPValueTable>(list[kServiceCapabilities].value));
  RETURN_IF_FAILED(DescribeOutputs(list));
  return Return(parameters, std::move(list));
}

HRESULT GPTQVehicleRoutingProblem::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                           IGPEnvironmentManager& environment, IGPMessages& messages) {
  const HRESULT result = Run({*this, parameters, cancel, environment, messages}, server_log_, timer_service_).Execute();
  // A cancel goes back as it is, since a cancelled solve has already added its own message. Other
  // results pass through `ReportError`.
  return result == E_ABORT ? result : ReportError(result, messages);
}

HRESULT GPTQVehicleRoutingProblem::RefreshInputSchemas(GPParameters& parameters) {
  for (const auto& [parameter, class_name] : kInputs)
    RETURN_IF_FAILED(RefreshInputSchema(parameters[parameter], class_name));
  return S_OK;
}

HRESULT GPTQVehicleRoutingProblem::RefreshInputSchema(GPParameter& input, StringView class_name) {
  if (!input.IsEmpty()) return S_OK;
  ClassDefinition definition;
  RETURN_IF_FAILED(FindPlainClass(class_name, &definition));
  return SetInputRecordSetSchema(definition, *input.value);
}

HRESULT GPTQVehicleRoutingProblem::DescribeOutputs(GPParameters& parameters) {
  // Both stop tables are derived from the orders class, so a change to its fields can reach the
  // two of them.
  ClassDefinition orders, routes;
  RETURN_IF_FAILED(FindPlainClass(analysis_class::kOrders, &orders));
  RETURN_IF_FAILED(FindPlainClass(analysis_class::kRoutes, &routes));
  FieldDefs unassigned_fields, stop_fields, route_fields;
  RETURN_IF_FAILED(BuildUnassignedStopsFields(orders, &unassigned_fields));
  RETURN_IF_FAILED(BuildStopsFields(orders, &stop_fields));
  RETURN_IF_FAILED(BuildRoutesFields(routes, &route_fields));

  // `Run::WriteOutput` takes its fields from the descriptions in the output parameters, so what is
  // set here shapes the tables that a run creates.
  As<IDETable>(parameters[kOutUnassignedStops].value)->SetFields(unassigned_fields);
  As<IDETable>(parameters[kOutStops].value)->SetFields(stop_fields);
  As<IDETable>(parameters[kOutRoutes].value)->SetFields(route_fields);
  As<IDETable>(parameters[kOutDirections].value)->SetFields(CreateDirectionsFields());
  return S_OK;
}

HRESULT GPTQVehicleRoutingProblem::FindPlainClass(StringView name, ClassDefinition* definition) {
  if (!plain_context_) {
    const auto solver = Create<INetworkSolver>(clsid::kVehicleRoutingProblemSolver);
    // An empty network element takes the place of a real one, because the classes are wanted
    // before a network is chosen.
    const auto no_network = Create<IDENetworkDataset>(clsid::kDENetworkDataset);
    if (!solver || !no_network) return E_UNEXPECTED;
    RETURN_IF_FAILED(solver->CreateContext(*no_network, solver->Name(), &plain_context_));
  }
  return plain_context_->FindClassDefinition(name, definition);
}

}  // namespace trellion
