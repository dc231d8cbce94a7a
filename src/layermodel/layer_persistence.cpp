/*
 * Stores an analysis layer in a binary stream or as XML, and reads it back. In the stream a
 * version number comes first, then the base layer, then the layer's own state in a fixed order,
 * with later versions adding fields at the end. XML elements have names instead, and the document
 * namespace decides how many are written. Before a stream is written, the fields in the class
 * definitions are refreshed from the child layers and table views; the XML path writes them as
 * they stand.
 */
#include "src/layermodel/layer_value.h"

namespace trellion {
namespace {

// These numbers are written into streams, so they must keep their values. Each one after kOriginal
// adds one field behind the earlier ones, which is why Save and Load can use plain comparisons.
enum StreamVersion : std::int16_t {
  kNotWritten = -1,
  kOriginal = 0,
  kWithParameterValues = 1,
  kWithTableViews = 2,
  kWithExclusion = 3,
};

/// By document version.
constexpr std::int16_t kStreamVersions[] = {kNotWritten, kOriginal, kWithParameterValues, kWithTableViews,
                                            kWithExclusion};

// Serialize and Deserialize share these names. Changing one makes existing documents lose that
// element when read.
constexpr StringView kNetworkElement = u"NetworkDataset";
constexpr StringView kDefinitionsElement = u"ClassDefinitions";
constexpr StringView kRadiusElement = u"SearchRadius";
constexpr StringView kFindClosestElement = u"FindClosest";
constexpr StringView kGenericElement = u"GenericProperties";
constexpr StringView kSolverElement = u"SolverProperties";
constexpr StringView kAgentsElement = u"LocatorFeatureAgents";
constexpr StringView kParameterValuesElement = u"AttributeParameterValues";
constexpr StringView kTableViewsElement = u"TableViews";
constexpr StringView kExclusionElement = u"ExcludeRestrictedElements";

// Null becomes no items, so a missing list is stored in the same way as an empty one.
std::vector<ComPtr<IUnknown>> ItemsOf(const ComPtr<IArray>& list) {
  return list ? list->Items() : std::vector<ComPtr<IUnknown>>();
}

/// A count and that many objects that answer `Face`. None gives no list.
template <class Face>
HRESULT ReadList(IStream& stream, ComPtr<IArray>* list) {
  std::vector<ComPtr<Face>> items;
  if (FAILED(ReadValues(stream, &items))) return E_FAIL;
  return Return(list, items.empty() ? nullptr : MakeArray({items.begin(), items.end()}));
}

HRESULT AddList(IXMLSerializeData& data, StringView name, const ComPtr<IArray>& list, StringView item_name) {
  // An empty list writes no element, and so reads back as null.
  return list && list->Count() > 0 ? data.AddObject(name, list.Get(), item_name) : S_OK;
}

/// S_FALSE and null when there is no such element.
template <class Face>
HRESULT ReadElement(const IXMLSerializeData& data, StringView name, ComPtr<Face>* object) {
  ComPtr<IUnknown> read;
  // S_FALSE passes RETURN_IF_FAILED, so a missing element does not end Deserialize. The target is
  // overwritten whatever the result.
  const HRESULT result = data.GetObject(name, &read);
  *object = As<Face>(read);
  return result;
}

}  // namespace

HRESULT GPTQLayer::Save(IStream* stream, bool clear_dirty) {
  if (!stream) return E_POINTER;
  const std::int16_t version = KfStreamGetSaveVersion(KfStreamGetDocumentVersion(*stream), kStreamVersions);
  // Such a document cannot hold this value: nothing is written, and the call still succeeds.
  if (version == kNotWritten) return S_OK;
  // Runs before the first write, so definitions that do not match the layers fail the save while
  // the stream is still untouched.
  RETURN_IF_FAILED(RefreshDefinitionFields());

  RETURN_IF_FAILED(WriteValues(*stream, version));
  // Passes false because fields are still to be written. The modified mark is cleared only at the
  // end of this method.
  RETURN_IF_FAILED(GPCompositeLayerBase::Save(stream, false));
  // Load reads these in the same order and nothing in the stream names them, so a change here
  // needs the same change there.
  RETURN_IF_FAILED(WriteValues(*stream, state_.network, ItemsOf(state_.definitions), state_.search_radius,
                               ItemsOf(state_.agents), state_.find_closest, state_.generic_properties,
                               state_.solver_properties));
  // A version 1 stream gets the parameter values and stops; version 3 gets all three additions.
  if (version >= kWithParameterValues) RETURN_IF_FAILED(WriteValues(*stream, state_.parameter_values));
  if (version >= kWithTableViews) RETURN_IF_FAILED(WriteValues(*stream, state_.table_views));
  if (version >= kWithExclusion) RETURN_IF_FAILED(WriteValues(*stream, state_.exclude_restricted));
  if (clear_dirty) SetModified(false);
  return S_OK;
}

HRESULT GPTQLayer::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::int16_t version = kNotWritten;
  RETURN_IF_FAILED(ReadValues(*stream, &version));
  // A version outside 0 to 3 is refused before the base class reads anything, since the layout
  // behind it is unknown.
  if (version < kOriginal || version > kWithExclusion || FAILED(GPCompositeLayerBase::Load(stream))) return E_FAIL;

  // Filled aside, so state_ is replaced only after every read has succeeded. Fields that an older
  // stream lacks keep their defaults: version 0 leaves an empty parameter record, no table views
  // and exclude_restricted true.
  State state{.parameter_values = MakeRecord<IAttributeParameterValues>()};
  RETURN_IF_FAILED(ReadValues(*stream, &state.network));
  RETURN_IF_FAILED(ReadList<IAnalysisClassDefinition>(*stream, &state.definitions));
  RETURN_IF_FAILED(ReadValues(*stream, &state.search_radius));
  RETURN_IF_FAILED(ReadList<ILocatorAgent>(*stream, &state.agents));
  RETURN_IF_FAILED(ReadValues(*stream, &state.find_closest, &state.generic_properties, &state.solver_properties));
  if (version >= kWithParameterValues) RETURN_IF_FAILED(ReadValues(*stream, &state.parameter_values));
  if (version >= kWithTableViews && FAILED(ReadValues(*stream, &state.table_views))) return E_FAIL;
  if (version >= kWithExclusion && FAILED(ReadValues(*stream, &state.exclude_restricted))) return E_FAIL;

  // Views that came back null are dropped, so users of TableViews meet no null after a load.
  std::erase(state.table_views, nullptr);
  state_ = std::move(state);
  SetModified(false);
  return S_OK;
}

HRESULT GPTQLayer::Serialize(IXMLSerializeData& data) {
  const String schema = data.DocumentNamespace();
  data.SetType(kClass.name, schema);
  RETURN_IF_FAILED(GPCompositeLayerBase::Serialize(data));
  // An empty value ends with what the base class wrote. Deserialize stops at the same point, after
  // the base class has been read.
  if (IsEmpty()) return S_OK;

  if (state_.network) RETURN_IF_FAILED(data.AddObject(kNetworkElement, state_.network.Get()));
  RETURN_IF_FAILED(AddList(data, kDefinitionsElement, state_.definitions, u"TQClassDefinition"));
  if (state_.search_radius) RETURN_IF_FAILED(data.AddObject(kRadiusElement, state_.search_radius.Get()));
  data.AddBoolean(kFindClosestElement, state_.find_closest);
  RETURN_IF_FAILED(data.AddObject(kGenericElement, state_.generic_properties.Get()));
  RETURN_IF_FAILED(data.AddObject(kSolverElement, state_.solver_properties.Get()));
  RETURN_IF_FAILED(AddList(data, kAgentsElement, state_.agents, u"TQLocatorFeatureAgent"));
  // Each older namespace stops where its content ends: this one before the parameter values, the
  // 92 one before the table views and the exclusion flag.
  if (EqualsIgnoringCase(schema, c_xml_ns_vumo_90)) return S_OK;

  if (state_.parameter_values) RETURN_IF_FAILED(data.AddObject(kParameterValuesElement, state_.parameter_values.Get()));
  if (EqualsIgnoringCase(schema, c_xml_ns_vumo_92)) return S_OK;

  const ComPtr<IArray> views = MakeArray({state_.table_views.begin(), state_.table_views.end()});
  RETURN_IF_FAILED(AddList(data, kTableViewsElement, views, u"GPTableView"));
  data.AddBoolean(kExclusionElement, state_.exclude_restricted);
  return S_OK;
}

HRESULT GPTQLayer::Deserialize(IXMLSerializeData& data) {
  RETURN_IF_FAILED(GPCompositeLayerBase::Deserialize(data));
  if (IsEmpty()) return S_OK;

  RETURN_IF_FAILED(ReadElement(data, kNetworkElement, &state_.network));
  RETURN_IF_FAILED(ReadElement(data, kDefinitionsElement, &state_.definitions));
  RETURN_IF_FAILED(ReadElement(data, kRadiusElement, &state_.search_radius));
  state_.find_closest = true;
  RETURN_IF_FAILED(data.GetBoolean(kFindClosestElement, &state_.find_closest));
  RETURN_IF_FAILED(ReadElement(data, kGenericElement, &state_.generic_properties));
  RETURN_IF_FAILED(ReadElement(data, kSolverElement, &state_.solver_properties));
  RETURN_IF_FAILED(ReadElement(data, kAgentsElement, &state_.agents));

  ComPtr<IAttributeParameterValues> parameter_values;
  RETURN_IF_FAILED(ReadElement(data, kParameterValuesElement, &parameter_values));
  // Without this element the record already held is kept, because get_AttributeParameterValues
  // fails on null.
  if (parameter_values) state_.parameter_values = parameter_values;

  ComPtr<IArray> views;
  if (FAILED(ReadElement(data, kTableViewsElement, &views))) return E_FAIL;
  state_.table_views.clear();
  for (const ComPtr<IUnknown>& item : ItemsOf(views)) {
    if (const auto view = As<IGPLayer>(item)) state_.table_views.push_back(view);
  }
  RETURN_IF_FAILED(data.GetBoolean(kExclusionElement, &state_.exclude_restricted));
  return S_OK;
}

HRESULT GPTQLayer::RefreshDefinitionFields() {
  const std::vector<ComPtr<IUnknown>> definitions = ItemsOf(state_.definitions);
  // There must be one definition for each child layer and each table view. Having no definitions
  // passes only when there are no layers or views either.
  if (definitions.size() != Children().size() + TableViews().size()) return E_UNEXPECTED;

  // Two cursors walk the layers and the views, and each definition moves one of them. Definitions
  // with a point shape, no shape and a line shape take child 0, view 0 and child 1, so the order
  // within each kind must match.
  auto next_child = Children().begin();
  auto next_view = TableViews().begin();
  for (const ComPtr<IUnknown>& item : definitions) {
    const auto definition = As<IAnalysisClassDefinition>(item);
    if (!definition) return E_POINTER;
    const bool has_shapes = definition->Value().ShapeType() != GeometryType::None;
    auto& next = has_shapes ? next_child : next_view;
    // The totals can agree while the kinds do not: with two children and one view, a second
    // definition without a shape finds no view left.
    if (next == (has_shapes ? Children() : TableViews()).end()) return E_UNEXPECTED;
    const auto table = As<IDETable>((*next++)->Element());
    if (!table) return E_UNEXPECTED;
    // Changes the stored definition itself, so the new fields stay in the value after the save.
    definition->Value().fields = table->Fields();
  }
  return S_OK;
}

}  // namespace trellion
