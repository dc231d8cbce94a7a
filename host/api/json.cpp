#include "host/api/json.h"

#include "host/api/tables.h"
#include "platform/activation.h"

namespace trellion {

JsonValue JsonValue::Parse(StringView text) {
  ComPtr<IJSONValue> value;
  if (const auto reader = Create<IJSONObjectRead>(clsid::kJSONObject)) reader->ParseValue(text, &value);
  return JsonValue(value);
}

JsonValue JsonValue::Object(std::initializer_list<std::pair<StringView, JsonValue>> members) {
  StringArray texts;
  for (const auto& [key, member] : members) {
    if (member) texts.push_back(Concat(u"\"", key, u"\":", member.value_->ToJson()));
  }
  return Parse(Concat(u"{", Join(texts, u","), u"}"));
}

JsonValue JsonValue::operator[](std::size_t index) const {
  const std::vector<JsonValue> items = Items();
  return index < items.size() ? items[index] : JsonValue();
}

std::vector<JsonValue> JsonValue::Items() const {
  if (!IsArray()) return {};
  const std::vector<ComPtr<IJSONValue>> children = value_->Children();
  return {children.begin(), children.end()};
}

HRESULT JsonValue::ToRecordSet(ComPtr<ITable>* records) const {
  return value_ ? value_->ToRecordSet(records) : Failure(E_FAIL, u"The service's answer holds no record set.");
}

HRESULT RecordSetToJson(ITable& records, String* json) {
  ComPtr<IJSONObjectRead> writer;
  RETURN_IF_FAILED(Create(clsid::kJSONObject, &writer));
  return writer->WriteRecordSet(records, json);
}

}  // namespace trellion
