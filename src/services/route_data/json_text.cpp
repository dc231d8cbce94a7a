/*
 * Builds JSON text by plain concatenation: a value first becomes finished JSON, and the member
 * then goes through PutJson, which quotes the name and adds the colon.
 */
#include "src/services/route_data/json_text.h"

#include <cmath>

#include "platform/format.h"

namespace trellion::route_data {
namespace {

String Quoted(StringView text) {
  String quoted = u"\"";
  for (const char16_t c : text) {
    if (c == u'"' || c == u'\\') quoted += u'\\';
    quoted += c < u' ' ? Format(u"\\u%04X", static_cast<std::int32_t>(c)) : String(1, c);
  }
  return quoted + u'"';
}

String JsonOf(const Variant& value) {
  if (value.IsText()) return Quoted(value.Text());
  if (value.Type() == VT_BOOL) return *value.ToBool() ? u"true" : u"false";
  return value.IsNumeric() && std::isfinite(*value.ToDouble()) ? ToString(*value.ToDouble()) : u"null";
}

}  // namespace

void JsonObjectText::Put(StringView name, const Variant& value) { PutJson(name, JsonOf(value)); }

void JsonObjectText::PutTexts(StringView name, const StringArray& texts) {
  StringArray items;
  for (const String& text : texts) items.push_back(Quoted(text));
  PutJson(name, Concat(u"[", Join(items, u","), u"]"));
}

void JsonObjectText::PutJson(StringView name, StringView json) { members_.push_back(Concat(Quoted(name), u":", json)); }

}  // namespace trellion::route_data
