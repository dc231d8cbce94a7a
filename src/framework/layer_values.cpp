/*
 * Builds the layer value that a tool hands out from a network context. The context's class
 * definitions become sub-layers and table views, and the network, the locator settings, the
 * solver's properties and the attribute parameters are copied beside them. The value is filled
 * step by step, so a failure returns at once and leaves it partly filled. Two helpers read
 * instead: one finds a class definition in a layer, the other looks for time windows among a
 * context's stops.
 */
#include "src/framework/layer_values.h"

#include "host/api/data_elements.h"
#include "trellion/class_ids.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

// `element_class` must name an element that is also a table, since the fields are set through that
// interface. Only a feature class is a geodataset as well, so plain tables skip the spatial
// reference.
HRESULT DescribeClass(const ClassDefinition& definition, const Guid& element_class, StringView layer_name,
                      StringView path, IGPLayer& layer) {
  ComPtr<IDataElement> element;
  RETURN_IF_FAILED(Create(element_class, &element));
  element->SetCatalogPath(path);
  element->SetName(definition.name);
  const auto table = As<IDETable>(element);
  table->SetFields(definition.fields);
  if (const auto dataset = As<IDEGeoDataset>(element))
    dataset->SetSpatialReference(table->Geometry().spatial_reference);

  // For the layer "Route" and the class "Stops", the full name is "Route\Stops" and the display
  // name "Stops".
  layer.SetNameString(Concat(layer_name, u"\\", definition.name));
  layer.SetDisplayName(definition.name);
  layer.SetElement(element);
  return S_OK;
}

}  // namespace

HRESULT FillLayerValue(INetworkContext& context, StringView layer_name, IGPTQLayer2& value) {
  // Sub-layers are added one at a time below, so earlier ones have to go first.
  As<IGPCompositeLayer>(&value)->Clear();
  // Must precede the building of the sub-layers, which take the first part of their names from the
  // value itself.
  As<IGPLayer>(&value)->SetNameString(layer_name);
  RETURN_IF_FAILED(BuildLayerValueSubLayers(context, value));
  RETURN_IF_FAILED(value.putref_NetworkDataset(context.NetworkElement().Get()));
  RETURN_IF_FAILED(CopyLocatorSettingsToLayerValue(context, value));

  const ComPtr<INetworkSolver> solver = context.Solver();
  ComPtr<IGPTQSolverPropertiesImpl> properties;
  RETURN_IF_FAILED(Create(clsid::kGPTQUtilities, &properties));
  RETURN_IF_FAILED(properties->WriteSolverProperties(solver.Get(), &value));
  const auto parameter_values = MakeRecord<IAttributeParameterValues>(solver->Settings().attribute_parameters);
  return As<IGPTQLayerImpl>(&value)->put_AttributeParameterValues(parameter_values.Get());
}

HRESULT BuildLayerValueSubLayers(INetworkContext& context, IGPTQLayer2& value) {
  const auto composite = As<IGPCompositeLayer>(&value);
  const String layer_name = As<IGPLayer>(&value)->NameString();
  std::vector<ComPtr<IGPLayer>> table_views;
  // Each definition goes to its record once its sub-layer is described, rather than as a copy.
  for (ClassDefinition& definition : context.ClassDefinitions()) {
    ComPtr<IGPLayer> sub_layer;
    const String path = context.ClassPath(definition.name);
    // A class without a shape becomes a table view. Views are gathered and set together after the
    // loop, while feature layers join the composite at once, in the order of the definitions.
    if (definition.ShapeType() == GeometryType::None) {
      RETURN_IF_FAILED(CreateClassTableObject(definition, layer_name, path, &sub_layer));
      table_views.push_back(sub_layer);
    } else {
      RETURN_IF_FAILED(CreateClassLayerObject(definition, layer_name, path, &sub_layer));
      composite->Add(sub_layer);
    }
    // Moves the definition away, so this must stay its last use in the loop.
    RETURN_IF_FAILED(
        value.AddClassDefinition(MakeRecord<IAnalysisClassDefinition>(std::move(definition)).Get(), nullptr));
  }
  As<IGPStandaloneTableCollection>(&value)->SetTableViews(std::move(table_views));
  return S_OK;
}

HRESULT CreateClassLayerObject(const ClassDefinition& definition, StringView layer_name, StringView path,
                               ComPtr<IGPLayer>* layer) {
  RETURN_IF_FAILED(Create(clsid::kGPFeatureLayer, layer));
  return DescribeClass(definition, clsid::kDEFeatureClass, layer_name, path, **layer);
}

HRESULT CreateClassTableObject(const ClassDefinition& definition, StringView layer_name, StringView path,
                               ComPtr<IGPLayer>* view) {
  RETURN_IF_FAILED(Create(clsid::kGPTableView, view));
  return DescribeClass(definition, clsid::kDETable, layer_name, path, **view);
}

HRESULT CopyLocatorSettingsToLayerValue(INetworkContext& context, IGPTQLayer2& value) {
  const LocatorSettings& locator = context.Locator();
  // The search radius is one value with its unit: a tolerance of 500 in meters becomes the linear
  // unit 500 meters.
  const Distance radius{locator.max_search_tolerance, locator.tolerance_units};
  RETURN_IF_FAILED(value.putref_LocatorFeatureAgents(MakeAgentArray(locator.agents).Get()));
  RETURN_IF_FAILED(value.putref_SearchRadius(CreateScalar<IGPLinearUnit>(clsid::kGPLinearUnit, radius).Get()));
  RETURN_IF_FAILED(value.put_FindClosest(locator.find_closest));
  return value.put_ExcludeRestrictedElements(locator.exclude_restricted);
}

// Names are compared without regard to case, and the first match wins. Items that are not class
// definitions are passed over. `definition` is written only on success; an empty name gives
// E_INVALIDARG and an unknown one E_FAIL with a text.
HRESULT FindClassSubLayer(StringView class_name, IGPTQLayer& layer, ClassDefinition* definition) {
  if (class_name.empty()) return E_INVALIDARG;
  ComPtr<IArray> definitions;
  RETURN_IF_FAILED(layer.get_ClassDefinitions(&definitions));
  if (!definitions) return E_UNEXPECTED;
  for (const ComPtr<IUnknown>& item : definitions->Items()) {
    const auto candidate = As<IAnalysisClassDefinition>(item);
    if (candidate && EqualsIgnoringCase(candidate->Value().name, class_name))
      return Return(definition, candidate->Value());
  }
  return Failure(E_FAIL, Concat(u"The layer has no sub-layer \"", class_name, u"\"."));
}

// One end of a window is enough: a stop with a start and no end counts. A context whose stops
// cannot be opened or counted answers false, as does one without stops.
bool HasTimeWindows(INetworkContext& context) {
  ComPtr<ITable> stops;
  std::int32_t count = 0;
  return SUCCEEDED(context.OpenClass(analysis_class::kStops, &stops)) &&
         SUCCEEDED(stops->RowCount({.where = u"TimeWindowStart IS NOT NULL OR TimeWindowEnd IS NOT NULL"}, &count)) &&
         count > 0;
}

}  // namespace trellion
