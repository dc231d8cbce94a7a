/*
 * Stores a value as its text, in a stream or in XML, and restores it through the same SetAsText
 * that reads typed text.
 */
#include "host/geoprocessing/text_value.h"

#include "host/geoprocessing/messages.h"

namespace trellion {

HRESULT TextValue::Save(IStream* stream, bool clear_dirty) {
  RETURN_IF_FAILED(GPValue::Save(stream, clear_dirty));
  return WriteValues(*stream, StoredText());
}

// Reads in the order that Save writes: the base part, then the text.
HRESULT TextValue::Load(IStream* stream) {
  RETURN_IF_FAILED(GPValue::Load(stream));
  String text;
  RETURN_IF_FAILED(ReadValues(*stream, &text));
  return Restore(text);
}

HRESULT TextValue::Serialize(IXMLSerializeData& data) {
  data.AddString(u"Value", StoredText());
  return S_OK;
}

HRESULT TextValue::Deserialize(IXMLSerializeData& data) {
  String text;
  data.GetString(u"Value", &text);
  return Restore(text);
}

GPMessage TextValue::Unreadable(StringView text) const {
  return GPMessage::Error(message::kWrongValueType, {String(text), DataType()->DisplayName()});
}

// SetAsText may mark the value as modified, so the flag is cleared afterwards: loading is no
// change. A warning does not fail the load; only an error does.
HRESULT TextValue::Restore(StringView text) {
  const GPMessage problem = SetAsText(text);
  SetModified(false);
  return problem.IsError() ? Failure(E_FAIL, MessageText(problem.code, problem.inserts)) : S_OK;
}

}  // namespace trellion
