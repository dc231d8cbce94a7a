/*
 * Keeps the state of an analysis layer value, and copies, compares and trims it. Assign and
 * IsEqual both read the other layer through its interfaces into a separate State and work on that.
 * Class definitions have to stay in step with the child layers and table views, so removing a
 * child or clearing the value changes the definitions as well. The part shared with other
 * composite layers is left to the base class.
 */
#include "src/layermodel/layer_value.h"

#include <algorithm>

#include "src/framework/layer_values.h"
#include "src/framework/object_comparison.h"
#include "src/layermodel/object_arrays.h"

namespace trellion {
namespace {

/// Null for an object that cannot be copied.
template <class Face>
ComPtr<Face> CopyOrNull(const ComPtr<Face>& object) {
  ComPtr<Face> copy;
  DeepCopy(object, &copy);
  return copy;
}

}  // namespace

GPTQLayer::GPTQLayer(IUnknown* outer) : Implements(outer, kClass) {
  Identify(clsid::kGPTQLayer, clsid::kGPTQLayerType);
  // An empty record and not null, since get_AttributeParameterValues fails on null.
  state_.parameter_values = MakeRecord<IAttributeParameterValues>();
}

HRESULT GPTQLayer::get_ClassDefinition(std::int32_t index, ComPtr<IAnalysisClassDefinition>* definition) {
  // The output is cleared first, so a layer without definitions answers S_OK with null, while an
  // index that finds no item answers E_INVALIDARG.
  RETURN_IF_FAILED(Return(definition, nullptr));
  if (!state_.definitions) return S_OK;
  const ComPtr<IUnknown> item = state_.definitions->At(index);
  return item ? Query(item, definition) : E_INVALIDARG;
}

HRESULT GPTQLayer::AddClassDefinition(IAnalysisClassDefinition* definition, ITable* table) {
  if (!definition) return E_INVALIDARG;
  ComPtr<IAnalysisClassDefinition> copy;
  // The fields are set on the copy, so the caller's definition keeps its own. SetCopy also marks
  // the value as modified.
  RETURN_IF_FAILED(SetCopy(copy, definition));
  if (table) copy->Value().fields = table->Fields();
  if (!state_.definitions) state_.definitions = MakeArray();
  state_.definitions->Add(copy);
  return S_OK;
}

HRESULT GPTQLayer::get_ClassDefinitions(ComPtr<IArray>* definitions) {
  // No list and an empty one both give null. A list that is returned is the stored one, not a
  // copy.
  return Return(definitions, state_.definitions && state_.definitions->Count() > 0 ? state_.definitions : nullptr);
}

HRESULT GPTQLayer::get_AttributeParameterValues(ComPtr<IAttributeParameterValues>* values) {
  RETURN_IF_FAILED(Return(values, nullptr));
  return state_.parameter_values ? DeepCopy(state_.parameter_values, values) : E_UNEXPECTED;
}

HRESULT GPTQLayer::put_AttributeParameterValues(IAttributeParameterValues* values) {
  if (values) return SetCopy(state_.parameter_values, values);
  state_.parameter_values = MakeRecord<IAttributeParameterValues>();
  return S_OK;
}

HRESULT GPTQLayer::Remove(std::int32_t index) {
  // The child goes first: if the base class fails, the definitions stay as they are.
  RETURN_IF_FAILED(GPCompositeLayerBase::Remove(index));
  SetModified();
  if (!state_.definitions) return S_OK;

  // The definitions of tables stand among those of the child layers, and are not counted.
  std::int32_t child = 0;
  // The counter moves only for definitions with a shape. With a point, a table and a line and
  // index 1, the point counts as 0, the table is passed over and the line is erased.
  std::erase_if(state_.definitions->Items(), [&](const ComPtr<IUnknown>& item) {
    const auto definition = As<IAnalysisClassDefinition>(item);
    return definition && definition->Value().ShapeType() != GeometryType::None && child++ == index;
  });
  return S_OK;
}

void GPTQLayer::Clear() {
  state_.definitions.Reset();
  SetTableViews({});
  GPCompositeLayerBase::Clear();
}

HRESULT GPTQLayer::DescribeContext(INetworkContext& context, StringView layer_name) {
  return FillLayerValue(context, layer_name, *this);
}

HRESULT GPTQLayer::Assign(IClone* source) {
  if (SameObject(source, static_cast<IClone*>(this))) return S_OK;
  State state;
  // The objects copied below are those that the getters share. The property sets and parameter
  // values need no second copy, because their getters already return one.
  RETURN_IF_FAILED(ReadState(source, &state));
  state.network = CopyOrNull(state.network);
  state.definitions = CloneObjectArray(state.definitions.Get());
  state.search_radius = CopyOrNull(state.search_radius);
  state.agents = CloneObjectArray(state.agents.Get());
  for (ComPtr<IGPLayer>& view : state.table_views) view = CopyOrNull(view);
  // A view that cannot be copied is left out, so the result may hold fewer views than the source.
  std::erase(state.table_views, nullptr);

  state_ = std::move(state);
  return GPCompositeLayerBase::Assign(source);
}

HRESULT GPTQLayer::IsEqual(IClone* other, bool* equal) {
  // Set before any test, so the early returns leave false. An object of another kind is simply
  // unequal and gives S_FALSE; one with IGPTQLayer2 but without IGPTQLayerImpl cannot be read in
  // full and gives E_FAIL.
  RETURN_IF_FAILED(Return(equal, false));
  if (!As<IGPTQLayer2>(other)) return S_FALSE;
  if (!As<IGPTQLayerImpl>(other)) return E_FAIL;
  State state;
  RETURN_IF_FAILED(ReadState(other, &state));
  // The base class gives the final answer, but only once the analysis parts are alike.
  return Differ(state_, state) ? S_FALSE : GPCompositeLayerBase::IsEqual(other, equal);
}

HRESULT GPTQLayer::ReadState(IUnknown* layer, State* state) {
  const auto analysis = As<IGPTQLayer2>(layer);
  const auto snapshot = As<IGPTQLayerImpl>(layer);
  const auto tables = As<IGPStandaloneTableCollection>(layer);
  // All three interfaces are needed, and the test comes before the first write, so a refused
  // object leaves the state untouched.
  if (!analysis || !snapshot || !tables) return E_INVALIDARG;

  state->table_views = tables->TableViews();
  RETURN_IF_FAILED(analysis->get_NetworkDataset(&state->network));
  RETURN_IF_FAILED(analysis->get_ClassDefinitions(&state->definitions));
  RETURN_IF_FAILED(analysis->get_SearchRadius(&state->search_radius));
  RETURN_IF_FAILED(analysis->get_LocatorFeatureAgents(&state->agents));
  RETURN_IF_FAILED(analysis->get_FindClosest(&state->find_closest));
  RETURN_IF_FAILED(analysis->get_ExcludeRestrictedElements(&state->exclude_restricted));
  RETURN_IF_FAILED(snapshot->get_GenericProperties(&state->generic_properties));
  RETURN_IF_FAILED(snapshot->get_SolverProperties(&state->solver_properties));
  return snapshot->get_AttributeParameterValues(&state->parameter_values);
}

bool GPTQLayer::Differ(const State& a, const State& b) {
  const auto alike = [](const ComPtr<IGPLayer>& x, const ComPtr<IGPLayer>& y) { return !ObjectsDiffer(x, y); };
  // The first difference ends the comparison. Table views are compared in order, so two unlike
  // views that have changed places make the layers differ.
  return a.find_closest != b.find_closest || a.exclude_restricted != b.exclude_restricted ||
         ObjectsDiffer(a.search_radius, b.search_radius) || ObjectArraysDiffer(a.agents.Get(), b.agents.Get()) ||
         ObjectsDiffer(a.generic_properties, b.generic_properties) ||
         ObjectsDiffer(a.solver_properties, b.solver_properties) || ObjectsDiffer(a.network, b.network) ||
         ObjectArraysDiffer(a.definitions.Get(), b.definitions.Get()) ||
         ObjectsDiffer(a.parameter_values, b.parameter_values) ||
         !std::ranges::equal(a.table_views, b.table_views, alike);
}

}  // namespace trellion
