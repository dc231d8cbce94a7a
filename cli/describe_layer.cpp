/*
 * Describes a map layer through the value that it makes, asking for properties by name and writing
 * each under a key of its own. Travel mode, plain properties, locators and attribute parameters
 * come first. A composite layer then ends with its sub-layers, and any other layer with the
 * dataset behind it, described by DescribeDataset. Properties that the value does not answer for
 * are left out, so one path serves every kind of layer.
 */
#include "cli/describe_layer.h"

#include <nlohmann/json.hpp>
#include <span>

#include "cli/describe_dataset.h"
#include "host/api/gp_utilities.h"
#include "host/api/travel_mode.h"
#include "platform/collections.h"
#include "platform/variant_json.h"

namespace trellion::cli {
namespace {

using Json = nlohmann::ordered_json;

/// A property of a layer's value, and the key under which it is shown.
struct Shown {
  // The name to ask the value for; for a member of a numbered list, the part before the number.
  StringView name;
  const char* key;
};

// The order here is the order of the output. "HierarchyAttribute" must stay ahead of the two
// levels, because DescribeLayer looks at its result to decide whether to show them.
constexpr Shown kLayerProperties[] = {
    {u"DataType", "type"},
    {u"SolverName", "solver"},
    {u"Network", "network"},
    {u"Impedance", "impedance"},
    {u"Restrictions", "restrictions"},
    {u"Accumulators", "accumulators"},
    {u"UTurns", "u_turns"},
    {u"UseHierarchy", "hierarchy"},
    {u"HierarchyAttribute", "hierarchy_attribute"},
    {u"MaxValueForHierarchy1", "primary_roads_up_to"},
    {u"MaxValueForHierarchy2", "secondary_roads_up_to"},
    {u"IgnoreInvalidLocations", "ignore_invalid_locations"},
    {u"SolverProperties", "settings"},
    {u"SearchTolerance", "search_tolerance"},
    {u"FindClosest", "match_type"},
    {u"ExcludeRestrictedElements", "restricted_elements"},
};

// The length of this table and the next is also the number of properties that make one record in
// DescribeRecords, so each must name exactly the members that the layer numbers.
constexpr Shown kParameterMembers[] = {
    {u"AttributeName", "attribute"}, {u"ParameterName", "parameter"}, {u"ParameterValue", "value"}};
constexpr Shown kLocatorMembers[] = {{u"Source", "name"}, {u"SnapType", "snap_type"}, {u"SearchQuery", "query"}};

/// Null for an empty text, which is how a layer says "none".
Json ShownText(const Variant& property) {
  // An object that is a geoprocessing value is shown by its text, even when that is empty; the
  // null is for other variants.
  if (const auto value = property.Object<IGPValue>()) return ToUtf8(value->GetAsText());
  return property.ToText().empty() ? Json() : TextAsJson(property);
}

Json ToJson(const Variant& property) { return VariantAsJson(property, ShownText); }

/// Shows a list that a layer gives as numbered properties: "Source0", "SnapType0", "Source1" and so on.
HRESULT DescribeRecords(IGPDescribe& value, Shown list, std::span<const Shown> members, Json* description) {
  Variant property;
  RETURN_IF_FAILED(value.Describe(list.name, &property));
  const auto numbered = property.Object<IPropertySet>();
  // A value that is not a property set adds no key, while an empty set gives an empty array.
  if (!numbered) return S_OK;
  Json& records = (*description)[list.key] = Json::array();
  // The number of records is worked out from the number of properties: six properties with the
  // three locator members make two records, 0 and 1. Indexing one past the end of the JSON array
  // adds the record.
  for (std::size_t index = 0; index < numbered->Properties().size() / members.size(); ++index) {
    for (const auto& [name, key] : members)
      records[index][key] = ToJson(numbered->GetProperty(Concat(name, ToString(index))));
  }
  return S_OK;
}

void DescribeTravelMode(IGPDescribe& value, Json* description) {
  Variant text;
  // Anything but S_OK, S_FALSE included, means that the layer has no such property, and the key is
  // left out.
  if (value.Describe(u"TravelMode", &text) != S_OK) return;
  const ComPtr<ITravelMode> mode = MakeTravelMode({});
  // Empty text, or text that does not parse as a travel mode, is shown as null: the property
  // exists but holds no mode.
  const bool has_mode = !text.Text().empty() && SUCCEEDED(mode->FromText(text.Text()));
  (*description)["travel_mode"] = has_mode ? ToJson(mode->Mode().name) : Json();
}

// Opens each sub-layer to count its rows; the first that fails to open or count ends the whole
// description.
HRESULT DescribeSubLayers(ICompositeMapLayer& layer, Json* sub_layers) {
  for (const String& name : layer.SubLayerNames()) {
    ComPtr<ITable> table;
    std::int32_t rows = 0;
    RETURN_IF_FAILED(layer.OpenSubLayer(name, &table));
    RETURN_IF_FAILED(table->RowCount({}, &rows));
    sub_layers->push_back({{"name", ToUtf8(name)}, {"rows", rows}, {"path", ToUtf8(table->CatalogPath())}});
  }
  return S_OK;
}

}  // namespace

HRESULT DescribeLayer(IMapLayer& layer, Json* description) {
  ComPtr<IGPValue> value;
  RETURN_IF_FAILED(layer.MakeValue(&value));
  const auto properties = As<IGPDescribe>(value);
  (*description)["name"] = ToUtf8(layer.LayerName());
  DescribeTravelMode(*properties, description);
  for (const auto& [name, key] : kLayerProperties) {
    // Levels of a hierarchy that the network does not have would say something untrue.
    const bool is_level = name.starts_with(u"MaxValueForHierarchy");
    // A missing key and a null one both count as no hierarchy. Reading with value() needs a JSON
    // object, which setting the name above has made of the description.
    if (is_level && description->value("hierarchy_attribute", Json()).is_null()) continue;
    // Tests for S_OK exactly, as a success code such as S_FALSE brings no value to show.
    if (Variant property; properties->Describe(name, &property) == S_OK) (*description)[key] = ToJson(property);
  }
  RETURN_IF_FAILED(DescribeRecords(*properties, {u"Locators", "locators"}, kLocatorMembers, description));
  RETURN_IF_FAILED(
      DescribeRecords(*properties, {u"Parameters", "attribute_parameters"}, kParameterMembers, description));

  if (const auto composite = As<ICompositeMapLayer>(&layer))
    return DescribeSubLayers(*composite, &(*description)["sub_layers"]);
  ComPtr<IDataset> dataset;
  // The value made above is what gets opened, and the dataset's description is nested under its
  // own key, apart from the layer's name and type.
  RETURN_IF_FAILED(Create<IGPUtilities>(clsid::kGPUtilities)->Open(*value, &dataset));
  return DescribeDataset(*dataset, &(*description)["dataset"]);
}

}  // namespace trellion::cli
