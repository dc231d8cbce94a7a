#include "host/web/json_object.h"

#include <nlohmann/json.hpp>

namespace trellion {
namespace {

using Json = nlohmann::ordered_json;

/// Keeps the conversion, which is recursive, off the end of the stack.
constexpr int kDeepestNesting = 100;

Variant ToVariant(const Json& value) {
  if (value.is_object()) {
    const ComPtr<IPropertySet> members = MakePropertySet();
    for (const auto& [name, member] : value.items()) members->SetProperty(FromUtf8(name), ToVariant(member));
    return members;
  }
  if (value.is_array()) {
    const ComPtr<IVariantArray> items = MakeVariantArray();
    for (const Json& item : value) items->Add(ToVariant(item));
    return items;
  }
  if (value.is_string()) return FromUtf8(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_number()) return Variant::Null();

  const Variant number = value.get<double>();
  const std::optional<std::int32_t> whole = value.is_number_integer() ? number.ToInt32() : std::nullopt;
  return whole ? Variant(*whole) : number;
}

Json ToJson(const Variant& value) {
  if (const auto members = value.Object<IPropertySet>()) {
    Json object = Json::object();
    for (const auto& [name, member] : members->Properties()) object[ToUtf8(name)] = ToJson(member);
    return object;
  }
  if (const auto items = value.Object<IVariantArray>()) {
    Json array = Json::array();
    for (const Variant& item : items->Items()) array.push_back(ToJson(item));
    return array;
  }
  if (value.Type() == VT_BOOL) return *value.ToBool();
  if (value.IsInteger()) return *value.ToInt64();
  if (value.IsReal()) return *value.ToDouble();
  return value.HasValue() ? Json(ToUtf8(value.ToText())) : Json();
}

}  // namespace

HRESULT JSONObject::Parse(StringView text, ComPtr<IPropertySet>* members) {
  bool too_deep = false;
  const auto check_depth = [&](int depth, Json::parse_event_t, Json&) {
    too_deep = too_deep || depth > kDeepestNesting;
    return !too_deep;
  };
  const Json document = Json::parse(ToUtf8(text), check_depth, /*allow_exceptions=*/false);
  if (too_deep || !document.is_object()) return Failure(E_INVALIDARG, u"The text is not a JSON object.");
  return Return(members, ToVariant(document).Object<IPropertySet>());
}

String JSONObject::ToText(IPropertySet* members) {
  return members ? FromUtf8(ToJson(ComPtr<IPropertySet>(members)).dump()) : u"{}";
}

}  // namespace trellion
