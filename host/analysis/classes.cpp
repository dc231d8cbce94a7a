/*
 * Registers the network analysis classes with the host by class ID, so that they can be created
 * from their IDs. Solvers share one template, bound to a settings type and an identity; records
 * share another, bound to an interface; the rest are ordinary classes. RegisterAnalysisClasses has
 * to run before one of these IDs is asked for.
 */
#include "host/analysis/classes.h"

#include "host/analysis/analysis_layer.h"
#include "host/analysis/class_loader.h"
#include "host/analysis/directions/directions_agent.h"
#include "host/analysis/directions/directions_writers.h"
#include "host/analysis/field_mappings.h"
#include "host/analysis/network_locator.h"
#include "host/analysis/network_solver.h"
#include "host/analysis/record_object.h"
#include "platform/activation.h"

namespace trellion {

namespace {

template <class KindSettings>
void RegisterSolver(const SolverIdentity& identity) {
  // The identity is captured by value because the factory is called after this function has
  // returned, when the temporary passed in is gone.
  RegisterHostClass(identity.class_id,
                    [identity] { return ComPtr<IUnknown>(MakeObject<NetworkSolver<KindSettings>>(identity)); });
}

template <class Interface>
void RegisterRecord() {
  // Here the interface itself supplies the class ID, so one type argument is enough.
  RegisterHostClass<RecordObject<Interface>>(Interface::kClassId);
}

}  // namespace

void RegisterAnalysisClasses() {
  using enum AnalysisKind;
  // Settings type, kind and class ID are given separately, so a new solver's line must name the
  // same analysis in all three.
  RegisterSolver<RouteSettings>({Route, clsid::kRouteSolver, u"Route"});
  RegisterSolver<ServiceAreaSettings>({ServiceArea, clsid::kServiceAreaSolver, u"Service Area"});
  RegisterSolver<ClosestFacilitySettings>({ClosestFacility, clsid::kClosestFacilitySolver, u"Closest Facility"});
  RegisterSolver<CostMatrixSettings>({CostMatrix, clsid::kODCostMatrixSolver, u"OD Cost Matrix"});
  RegisterSolver<VehicleRoutingSettings>(
      {VehicleRouting, clsid::kVehicleRoutingProblemSolver, u"Vehicle Routing Problem"});
  RegisterSolver<LocationAllocationSettings>(
      {LocationAllocation, clsid::kLocationAllocationSolver, u"Location-Allocation"});

  RegisterRecord<IAnalysisClassDefinition>();
  RegisterRecord<IAttributeParameterValues>();
  RegisterRecord<ILocatorAgent>();
  RegisterRecord<IRoutingService>();
  RegisterHostClass<GPClassFieldMappings>(clsid::kGPClassFieldMappings);
  RegisterHostClass<GPClassFieldMappingsType>(clsid::kGPClassFieldMappingsType);

  RegisterHostClass<AnalysisLayer>(kAnalysisLayerClass);
  RegisterHostClass<LayerMaker>(clsid::kLayerMaker);
  RegisterHostClass<NetworkLocator>(clsid::kNetworkLocator);
  RegisterHostClass<ClassLoader>(clsid::kClassLoader);

  RegisterHostClass<DirectionsAgent>(clsid::kDirectionsAgent);
  RegisterHostClass<DirectionsFeatureWriter>(clsid::kDirectionsFeatureWriter);
  RegisterHostClass<DirectionsTableWriter>(clsid::kDirectionsTableWriter);
}

}  // namespace trellion
