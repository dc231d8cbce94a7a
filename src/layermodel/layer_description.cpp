/*
 * Answers questions about an analysis layer by property name, and tells which document versions
 * can store it. Describe looks among the layer's generic properties first, then among a fixed set
 * of names, and leaves the rest to the base class. Parameters and locators are flattened into
 * property sets with numbered keys. The version check takes the solver's name from the same
 * generic properties, so for older documents it needs them too.
 */
#include "host/api/xml_serialize.h"
#include "src/framework/search_criteria.h"
#include "src/framework/source_locators.h"
#include "src/framework/utilities.h"
#include "src/layermodel/layer_value.h"

namespace trellion {
namespace {

/// From this version of documents on, every layer can be stored.
constexpr std::int32_t kVersionWithAllSolvers = 202;
/// The solvers that came later than the first version.
constexpr Keywords<std::int32_t> kFirstVersions = {
    {u"Vehicle Routing Problem Solver", 3},
    {u"Location-Allocation Solver", 4},
};

/// Objects become their XML, and arrays become lists.
Variant DescribedValue(const Variant& value) {
  if (value.IsArray()) {
    ComPtr<IVariantArray> items;
    SafeArrayToVariantArray(value.Array(), &items);
    // A list that could not be made gives an empty Variant, not the raw array.
    return items ? items : Variant();
  }
  const String xml = SerializeObjectToXml(value.Object<IXMLSerialize>().Get());
  // When no XML comes back, the value itself is passed on unchanged.
  return xml.empty() ? value : xml;
}

// Two values give AttributeName0, ParameterName0 and ParameterValue0, then the same three with 1.
// The numbers have no gaps, so a reader can count up to ParameterCount.
ComPtr<IPropertySet> DescribeParameters(const std::vector<AttributeParameterValue>& values) {
  const ComPtr<IPropertySet> properties = MakePropertySet();
  for (std::size_t index = 0; index < values.size(); ++index) {
    properties->SetProperty(u"AttributeName" + ToString(index), values[index].attribute);
    properties->SetProperty(u"ParameterName" + ToString(index), values[index].parameter);
    properties->SetProperty(u"ParameterValue" + ToString(index), DescribedValue(values[index].value));
  }
  return properties;
}

HRESULT DescribeLocators(IDENetworkDataset* network, IArray& agents, Variant* property) {
  if (!network) return E_POINTER;
  ToolContext tool_context;
  std::vector<NamedAgent> named;
  RETURN_IF_FAILED(ListLocatableSources(tool_context, *network, AgentsOf(&agents), &named));

  const ComPtr<IPropertySet> properties = MakePropertySet();
  // These numbers run over the named sources, while LocatorCount counts the agents themselves.
  for (std::size_t index = 0; index < named.size(); ++index) {
    const auto& [name, agent] = named[index];
    properties->SetProperty(u"Source" + ToString(index), name);
    properties->SetProperty(u"SnapType" + ToString(index), kSnapTypeKeywords.TextOf(agent.snap));
    properties->SetProperty(u"SearchQuery" + ToString(index), agent.query);
  }
  return Return(property, properties);
}

}  // namespace

HRESULT GPTQLayer::Describe(StringView name, Variant* property) {
  if (!property) return E_POINTER;
  // S_FALSE is a success code, so a caller that tests only for failure goes on with the property
  // unset.
  if (!state_.generic_properties) return S_FALSE;
  // A generic property wins over the fixed names below: one called Network would hide the layer's
  // network.
  if (state_.generic_properties->Has(name)) return Return(property, state_.generic_properties->GetProperty(name));

  const auto is = [name](StringView known) { return EqualsIgnoringCase(name, known); };
  // A missing record stands for an empty one, so ParameterCount gives 0 instead of failing.
  const auto parameters =
      state_.parameter_values ? state_.parameter_values->Value() : IAttributeParameterValues::Record();
  if (is(u"SolverProperties")) return Return(property, state_.solver_properties);
  if (is(u"Network")) return Return(property, state_.network);
  // Without agents the name falls through to the base class, as SearchTolerance does without a
  // radius.
  if (is(u"LocatorCount") && state_.agents) return Return(property, state_.agents->Count());
  if (is(u"Locators") && state_.agents) return DescribeLocators(state_.network.Get(), *state_.agents, property);
  if (is(u"FindClosest")) return Return(property, state_.find_closest ? u"MATCH_TO_CLOSEST" : u"PRIORITY");
  if (is(u"SearchTolerance") && state_.search_radius)
    return Return(property, As<IGPValue>(state_.search_radius)->GetAsText());
  if (is(u"Children")) {
    std::vector<ComPtr<IUnknown>> sub_layers(Children().begin(), Children().end());
    // Child layers come first in the array and table views after them.
    sub_layers.insert(sub_layers.end(), state_.table_views.begin(), state_.table_views.end());
    return Return(property, MakeArray(std::move(sub_layers)));
  }
  if (is(u"ParameterCount")) return Return(property, static_cast<std::int32_t>(parameters.size()));
  if (is(u"Parameters")) return Return(property, DescribeParameters(parameters));
  if (is(u"ExcludeRestrictedElements")) return Return(property, state_.exclude_restricted ? u"EXCLUDE" : u"INCLUDE");
  return GPCompositeLayerBase::Describe(name, property);
}

HRESULT GPTQLayer::SupportsDocumentVersion(std::int32_t version, bool* supported) {
  RETURN_IF_FAILED(Return(supported, version >= kVersionWithAllSolvers));
  // Below version 1 the answer stays false. From 202 on it is already true, and the solver's name
  // is not needed.
  if (version < 1 || *supported) return S_OK;
  if (!state_.generic_properties) return E_UNEXPECTED;
  const Variant solver = state_.generic_properties->GetProperty(u"SolverName");
  if (solver.IsEmpty()) return E_FAIL;
  // The Location-Allocation Solver needs version 4, so 3 gives false and 4 gives true. A solver
  // outside the table falls back to 1, which every version that gets this far meets.
  return Return(supported, version >= kFirstVersions.Find(solver.Text()).value_or(1));
}

}  // namespace trellion
