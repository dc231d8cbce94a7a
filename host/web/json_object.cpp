#include "host/web/json_object.h"

#include "host/web/json_document.h"
#include "host/web/record_set_json.h"
#include "platform/variant_json.h"

namespace trellion {
namespace {

Variant ToVariant(const JsonNode& value) {
  if (value.is_object()) {
    const ComPtr<IPropertySet> members = MakePropertySet();
    for (const auto& [name, member] : value.items()) members->SetProperty(FromUtf8(name), ToVariant(member));
    return members;
  }
  if (value.is_array()) {
    const ComPtr<IVariantArray> items = MakeVariantArray();
    for (const JsonNode& item : value) items->Add(ToVariant(item));
    return items;
  }
  return ScalarOf(value);
}

}  // namespace

HRESULT JSONObject::Parse(StringView text, ComPtr<IPropertySet>* members) {
  const JsonNode document = ParseJson(ToUtf8(text));
  if (!document.is_object()) return Failure(E_INVALIDARG, u"The text is not a JSON object.");
  return Return(members, ToVariant(document).Object<IPropertySet>());
}

String JSONObject::ToText(IPropertySet* members) {
  return members ? FromUtf8(VariantAsJson(ComPtr<IPropertySet>(members)).dump()) : u"{}";
}

HRESULT JSONObject::ParseValue(StringView text, ComPtr<IJSONValue>* value) {
  JsonNode document = ParseJson(ToUtf8(text));
  return document.is_discarded() ? E_INVALIDARG : Return(value, MakeJsonValue(std::move(document)));
}

HRESULT JSONObject::WriteRecordSet(ITable& records, String* json) {
  JsonNode document;
  RETURN_IF_FAILED(EncodeRecordSet(records, &document));
  return Return(json, FromUtf8(document.dump()));
}

}  // namespace trellion
