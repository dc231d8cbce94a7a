#include "src/dissolve/chains/string_hash_evaluator.h"
#include "src/dissolve/comparators/duplication_comparators.h"
#include "src/dissolve/comparators/parsed_value_comparator.h"
#include "src/dissolve/comparators/summation_comparators.h"
#include "src/dissolve/dissolve_network.h"
#include "src/dissolve/dissolve_tool.h"
#include "src/dissolve/rows/temp_row_buffer.h"
#include "src/dissolve/rules/rule_generator.h"
#include "src/layermodel/directions_properties_helper.h"
#include "src/layermodel/field_mappings_helper.h"
#include "src/layermodel/hierarchy_settings.h"
#include "src/layermodel/layer_type.h"
#include "src/layermodel/layer_value.h"
#include "src/layermodel/services_network.h"
#include "src/layermodel/solver_properties_helper.h"
#include "src/layermodel/source_subtype_info.h"
#include "src/layertools/add_field.h"
#include "src/layertools/make_allocation_analysis_layer.h"
#include "src/layertools/make_allocation_layer.h"
#include "src/layertools/make_closest_facility_analysis_layer.h"
#include "src/layertools/make_closest_facility_layer.h"
#include "src/layertools/make_cost_matrix_analysis_layer.h"
#include "src/layertools/make_cost_matrix_layer.h"
#include "src/layertools/make_network_dataset_layer.h"
#include "src/layertools/make_route_analysis_layer.h"
#include "src/layertools/make_route_layer.h"
#include "src/layertools/make_service_area_analysis_layer.h"
#include "src/layertools/make_service_area_layer.h"
#include "src/layertools/make_vehicle_routing_layer.h"
#include "src/layertools/update_attribute_parameter.h"
#include "src/module/object_map.h"
#include "src/netdataset/build_network.h"
#include "src/netdataset/create_network_from_template.h"
#include "src/netdataset/create_template_from_network.h"
#include "src/netdataset/turns/alternate_id_tools.h"
#include "src/netdataset/turns/create_turn_feature_class.h"
#include "src/netdataset/turns/increase_maximum_edges.h"
#include "src/netdataset/turns/turn_table_to_turn_feature_class.h"
#include "src/netdataset/turns/update_by_geometry.h"
#include "src/netdataset/upgrade_network.h"
#include "src/services/directions_utilities.h"
#include "src/services/update_traffic_data.h"
#include "src/services/update_traffic_incidents.h"
#include "src/services/vehicle_routing/tool.h"
#include "src/solve/add_locations.h"
#include "src/solve/calculate_locations.h"
#include "src/solve/copy_traversed_features.h"
#include "src/solve/directions.h"
#include "src/solve/objects/service_area_solver.h"
#include "src/solve/objects/solver_results.h"
#include "src/solve/solve.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

template <class T>
ObjectMapEntry Row(const Guid* category = nullptr, const char16_t* registered_name = T::kClass.name) {
  return {T::kClass.clsid, registered_name, MakeObject<ClassFactory<T>>(), {category}};
}

}  // namespace

ObjectMap& ClassTable() {
  // Registration runs in this order.
  // clang-format off
  static ObjectMap table(std::vector<ObjectMapEntry>{
      Row<GPTQCreatePathLayer>(&ToolCategoryA),
      Row<GPTQAddLocations>(&ToolCategoryA),
      Row<GPTQSolve>(&ToolCategoryA),
      Row<GPTQDirections>(&ToolCategoryA),
      Row<GPTQCopyTraversedSourceFeatures>(&ToolCategoryA),
      Row<GPTQCalculateLocationFields>(&ToolCategoryB),
      Row<GPTQAddFieldToAnalysisLayer>(&ToolCategoryB),
      Row<GPTQCreateClosestFacLayer>(&ToolCategoryB),
      Row<GPTQCreateServiceAreaLayer>(&ToolCategoryB),
      Row<GPTQCreateDistanceMatrixLayer>(&ToolCategoryB),
      Row<GPTQCreateLocationAllocationLayer>(&ToolCategoryB),
      Row<GPTQVehicleRoutingProblem>(&ToolCategoryB),
      Row<GPTQUpdateAnalysisLayerAttributeParameter>(&ToolCategoryB),
      Row<GPTQCreateVehicleRoutingProblemLayer>(&ToolCategoryB),
      Row<GPTQBuildNetwork>(&ToolCategoryB),
      Row<GPTQIncreaseMaximumEdges>(),
      Row<GPTQCreateTurnFeatureClass>(),
      Row<GPTQPopulateAlternateIDFields>(),
      Row<GPTQTurnTableToTurnFeatureClass>(),
      Row<GPTQUpdateByAlternateIDFields>(),
      Row<GPTQUpdateByGeometry>(),
      Row<GPTQDissolveNetwork>(),
      Row<GPTQUpgradeNetwork>(),
      Row<GPTQUpdateTrafficData>(),
      Row<GPTQUpdateTrafficIncidents>(),
      Row<GPTQMakeRouteAnalysisLayer>(),
      Row<GPTQMakeServiceAreaAnalysisLayer>(),
      Row<GPTQMakeClosestFacilityAnalysisLayer>(),
      Row<GPTQMakeODCostMatrixAnalysisLayer>(),
      Row<GPTQMakeLocationAllocationAnalysisLayer>(),
      Row<GPTQCreateNetworkDatasetFromTemplate>(),
      Row<GPTQCreateTemplateFromNetworkDataset>(),
      Row<GPTQMakeNetworkDatasetLayer>(),
      Row<GPTQLayerType>(),
      Row<GPTQLayer>(),
      Row<GPTQHierarchySettingsType>(),
      Row<GPTQHierarchySettings>(),
      Row<GPTQDirectionsUtilities>(),
      Row<TQSolverPropertiesHelper>(),
      Row<TQClassFieldMappingsHelper>(),
      Row<GPNetworkSourceSubtypeInfo>(),
      Row<GPNetworkDatasetUtilities>(),
      Row<TQDirectionsAgentPropertiesHelper>(nullptr, u"TQDirectionsPropertiesHelper"),
      Row<DissolveNetwork>(),
      Row<UndirectedSummationComparator>(),
      Row<UndirectedDuplicationComparator>(),
      Row<TempRowBuffer>(),
      Row<DirectedSummationComparator>(),
      Row<DirectedParsedValueComparator>(),
      Row<DirectedEndpointDuplicationComparator>(),
      Row<DirectedDuplicationComparator>(),
      Row<NetworkStringHashEvaluator>(),
      Row<DissolveNetworkRuleGenerator>(),
      Row<DEServicesNetworkDataset>(),
      Row<DEServicesNetworkDatasetType>(),
      Row<GPTQServiceAreaSolver>(),
      Row<GPTQServiceAreaSolverResult>(),
  });
  // clang-format on
  return table;
}

}  // namespace trellion
