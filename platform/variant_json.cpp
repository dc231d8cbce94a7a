/*
 * Builds JSON from a value by recursion: containers are walked here, and a leaf that is neither
 * boolean nor number goes to the callback, which is passed down unchanged.
 */
#include "platform/variant_json.h"

#include <nlohmann/json.hpp>

#include "platform/collections.h"

namespace trellion {

using Json = nlohmann::ordered_json;

Json TextAsJson(const Variant& value) { return value.HasValue() ? Json(ToUtf8(value.ToText())) : Json(); }

Json VariantAsJson(const Variant& value, Json (*other)(const Variant&)) {
  if (const auto properties = value.Object<IPropertySet>()) {
    Json members = Json::object();
    for (const auto& [name, member] : properties->Properties()) members[ToUtf8(name)] = VariantAsJson(member, other);
    return members;
  }
  // Object answers null for a value that holds no object, so an array gets here with a null list
  // and is read through Array.
  if (const auto list = value.Object<IVariantArray>(); list || value.IsArray()) {
    Json items = Json::array();
    for (const Variant& item : list ? list->Items() : value.Array()->items) items.push_back(VariantAsJson(item, other));
    return items;
  }
  if (value.Type() == VT_BOOL) return *value.ToBool();
  if (value.IsInteger()) return *value.ToInt64();
  if (value.IsReal()) return *value.ToDouble();
  return other(value);
}

}  // namespace trellion
