/*
 * Declares a layer value that adds a network, class definitions, locator agents, solver settings
 * and table views to a composite layer. The additions live in one State, so loading and assigning
 * can build a new one aside and then move it in. The inline setters go through Set or SetCopy,
 * which also mark the value as modified. Some getters hand out the stored object and others a
 * copy, which matters to a caller that edits the result.
 */
#pragma once

#include <vector>

#include "host/api/value_bases.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/layer_value.h"

namespace trellion {

/// Carries one analysis layer between tools. It is a description: the rows and the live solver are the map's.
class GPTQLayer final : public Implements<Unknown, GPCompositeLayerBase, IGPTQLayer2, IGPTQLayerImpl,
                                          IGPStandaloneTableCollection, IAnalysisLayerValue, IDocumentVersionSupport> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQLayer", clsid::kGPTQLayer};
  explicit GPTQLayer(IUnknown* outer = nullptr);

  // The network, radius and agents are shared with the caller both ways, so a later change inside
  // such an object shows here without marking the value as modified.
  HRESULT get_NetworkDataset(ComPtr<IDENetworkDataset>* network) override { return Return(network, state_.network); }
  HRESULT putref_NetworkDataset(IDENetworkDataset* network) override { return Set(state_.network, network); }
  HRESULT get_ClassDefinition(std::int32_t index, ComPtr<IAnalysisClassDefinition>* definition) override;
  HRESULT AddClassDefinition(IAnalysisClassDefinition* definition, ITable* table) override;
  HRESULT get_ClassDefinitions(ComPtr<IArray>* definitions) override;
  HRESULT putref_SearchRadius(IGPLinearUnit* radius) override { return Set(state_.search_radius, radius); }
  HRESULT get_SearchRadius(ComPtr<IGPLinearUnit>* radius) override { return Return(radius, state_.search_radius); }
  HRESULT putref_LocatorFeatureAgents(IArray* agents) override { return Set(state_.agents, agents); }
  HRESULT get_LocatorFeatureAgents(ComPtr<IArray>* agents) override { return Return(agents, state_.agents); }
  HRESULT put_FindClosest(bool find_closest) override { return Set(state_.find_closest, find_closest); }
  HRESULT get_FindClosest(bool* find_closest) override { return Return(find_closest, state_.find_closest); }
  HRESULT put_ExcludeRestrictedElements(bool exclude) override { return Set(state_.exclude_restricted, exclude); }
  HRESULT get_ExcludeRestrictedElements(bool* exclude) override { return Return(exclude, state_.exclude_restricted); }

  // Property sets are copied on the way in and on the way out: an edit to the result has no effect
  // until it is put back.
  HRESULT get_GenericProperties(ComPtr<IPropertySet>* properties) override {
    return DeepCopy(state_.generic_properties, properties);
  }
  HRESULT put_GenericProperties(IPropertySet* properties) override {
    return SetCopy(state_.generic_properties, properties);
  }
  HRESULT get_SolverProperties(ComPtr<IPropertySet>* properties) override {
    return DeepCopy(state_.solver_properties, properties);
  }
  HRESULT put_SolverProperties(IPropertySet* properties) override {
    return SetCopy(state_.solver_properties, properties);
  }
  HRESULT get_AttributeParameterValues(ComPtr<IAttributeParameterValues>* values) override;
  HRESULT put_AttributeParameterValues(IAttributeParameterValues* values) override;

  const std::vector<ComPtr<IGPLayer>>& TableViews() const override { return state_.table_views; }
  // Replaces the whole list and leaves the class definitions alone, so the caller has to keep the
  // two matched or the next Save fails.
  void SetTableViews(std::vector<ComPtr<IGPLayer>> views) override { Set(state_.table_views, std::move(views)); }
  HRESULT Remove(std::int32_t index) override;
  void Clear() override;

  HRESULT DescribeContext(INetworkContext& context, StringView layer_name) override;

  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;

  // layer_description.cpp
  /// Knows nothing until the value has generic properties, and then each of them too. See docs/properties.md.
  HRESULT Describe(StringView name, Variant* property) override;
  HRESULT SupportsDocumentVersion(std::int32_t version, bool* supported) override;
  // Offers no substitute object for any version, unlike GPTQLayerType, which gives a string type.
  HRESULT ConvertForDocumentVersion(std::int32_t, ComPtr<IUnknown>* replacement) override {
    return Return(replacement, nullptr);
  }

  // layer_persistence.cpp
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 private:
  /// What an analysis adds to a composite layer. Every object may be null.
  struct State {
    ComPtr<IDENetworkDataset> network;
    // Save needs one definition for each child layer and table view. Those with a shape follow the
    // order of the children, those without one the order of the views.
    ComPtr<IArray> definitions;
    ComPtr<IGPLinearUnit> search_radius;
    ComPtr<IArray> agents;
    bool find_closest = true;
    // True is also what remains after loading a stream too old to hold this flag.
    bool exclude_restricted = true;
    ComPtr<IPropertySet> generic_properties;
    ComPtr<IPropertySet> solver_properties;
    // The constructor puts an empty record here, and putting null does the same, because the
    // getter answers E_UNEXPECTED when this is null.
    ComPtr<IAttributeParameterValues> parameter_values;
    // Kept apart from the base class's children; the definitions of these views have no shape
    // type.
    std::vector<ComPtr<IGPLayer>> table_views;
  };

  /// Shares the objects of another layer value. E_INVALIDARG for any other object.
  static HRESULT ReadState(IUnknown* layer, State* state);
  // Covers only what State holds. The children are left to the base class.
  static bool Differ(const State& a, const State& b);

  /// Gives each class definition the fields that its child layer or table view has now.
  HRESULT RefreshDefinitionFields();

  // Marks the value as modified even when the new value equals the old one.
  template <class Member, class Value>
  HRESULT Set(Member& member, Value&& value) {
    member = std::forward<Value>(value);
    SetModified();
    return S_OK;
  }
  // The mark is set before the copy is tried, so the value counts as modified even if copying
  // fails.
  template <class Face>
  HRESULT SetCopy(ComPtr<Face>& member, Face* object) {
    SetModified();
    return DeepCopy(ComPtr<Face>(object), &member);
  }

  State state_;
};

}  // namespace trellion
