/*
 * Converts the values of attribute parameters to text for the user and back. ParameterValueText
 * and ParseParameterValue choose the route for a parameter in the same way: the VT_ARRAY bit is
 * looked at first, then the restriction usage. Both take the separator from GetListSeparator and
 * the words for true and false from the same resources, so a change to one direction needs its
 * match in the other.
 */
#include "src/framework/attribute_parameter_text.h"

#include <algorithm>

#include "platform/activation.h"
#include "platform/stream.h"
#include "src/framework/variant_text.h"
#include "src/resources/framework_texts.h"

namespace trellion {
namespace {

// Clears the array bit: VT_ARRAY | VT_R8, 0x2005, gives VT_R8, 5.
VARTYPE ItemType(VARTYPE type) { return static_cast<VARTYPE>(type & ~VT_ARRAY); }

bool IsListable(VARTYPE type) {
  constexpr VARTYPE kTypes[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR, VT_BOOL};
  return std::ranges::count(kTypes, type) != 0;
}

std::optional<bool> ParseFlag(StringView word) {
  if (EqualsIgnoringCase(word, LoadText(text::kTrue))) return true;
  if (EqualsIgnoringCase(word, LoadText(text::kFalse))) return false;
  return std::nullopt;
}

// Prefers the readable ProgID and falls back on the CLSID. An object that cannot tell its class
// gives an empty text.
String ClassNameOf(const Variant& value) {
  const auto object = value.Object<IPersistStream>();
  Guid clsid{};
  if (!object || FAILED(object->GetClassID(&clsid))) return {};
  String prog_id;
  return SUCCEEDED(ProgIDFromCLSID(clsid, &prog_id)) && !prog_id.empty() ? prog_id : ToString(clsid);
}

}  // namespace

String VariantToDisplayText(const Variant& value) {
  if (value.IsArray()) return {};
  if (value.Type() == VT_BOOL) return LoadText(*value.ToBool() ? text::kTrue : text::kFalse);
  if (value.Type() == VT_UNKNOWN) return ClassNameOf(value);
  Variant converted;
  return SUCCEEDED(VariantToDisplayString(&converted, value)) ? converted.Text() : String();
}

String AttributeParameterValueToText(const Variant& value) {
  // Keywords are looked up for doubles only; other types, and a double that matches no keyword,
  // are shown as plain values.
  const StringView keyword = value.Type() == VT_R8 ? kRestrictionUsageKeywords.TextOf(*value.ToDouble()) : StringView();
  return keyword.empty() ? VariantToDisplayText(value) : String(keyword);
}

String VariantArrayToDisplayText(const Variant& value, StringView separator) {
  String joined;
  if (!value.IsArray()) return joined;
  for (const Variant& item : value.Array()->items) {
    if (!joined.empty()) joined += separator;
    // Items of a type that cannot be listed still show their number: three of them with ";" read
    // "?;?;?".
    joined += IsListable(value.Array()->type) ? VariantToDisplayText(item) : u"?";
  }
  return joined;
}

String ParameterValueText(const AttributeParameter& parameter, const Variant& value) {
  if (parameter.type & VT_ARRAY) return VariantArrayToDisplayText(value, GetListSeparator());
  return parameter.usage == ParameterUsage::Restriction ? AttributeParameterValueToText(value)
                                                        : VariantToDisplayText(value);
}

String GetListSeparator() {
  const char16_t separator = ListSeparator(Locale::UserDefault);
  // A space could not be told from one inside an item, so a comma takes its place.
  return String(1, separator == u' ' ? u',' : separator);
}

bool TextToAttributeParameterValue(const Variant& text, VARTYPE type, Variant* value, bool is_restriction_usage) {
  if (text.IsNull() || (text.IsText() && text.Text().empty())) return true;
  if (type & VT_ARRAY) return false;
  // Keywords are tried before the conversion, which is meant for plain values; a factor typed as a
  // number goes on to it.
  if (const auto factor = is_restriction_usage ? kRestrictionUsageKeywords.Find(text.Text()) : std::nullopt) {
    *value = *factor;
    return true;
  }
  // A text that is neither word is not refused yet but goes on to the general conversion.
  if (const auto flag = type == VT_BOOL ? ParseFlag(text.Text()) : std::nullopt) {
    *value = *flag;
    return true;
  }
  return SUCCEEDED(ChangeVariantTypeTolerant(value, text, type));
}

bool TextListToArrayValue(const StringArray& items, VARTYPE type, Variant* value) {
  *value = {};
  SafeArray array{ItemType(type)};
  for (const String& item : items) {
    Variant& converted = array.items.emplace_back();
    if (array.type == VT_BOOL) {
      converted = ParseFlag(item);
    } else {
      VariantChangeTypeEx(&converted, item, Locale::UserDefault, array.type);
    }
    // A failed conversion shows in the type, since the item then lacks the array's own, so its
    // result needs no test. The value was emptied at the start and is assigned after the loop, so
    // a refused list leaves it empty and not half filled.
    if (converted.Type() != array.type || !IsListable(array.type)) return false;
  }
  if (!items.empty()) *value = std::move(array);
  return true;
}

std::optional<Variant> ParseParameterValue(const AttributeParameter& parameter, StringView text) {
  // The parser for single values leaves this null alone when the text is empty, so null is what
  // the caller gets.
  Variant value = Variant::Null();
  const bool accepted =
      parameter.type & VT_ARRAY
          ? TextListToArrayValue(DelimitedList(text, GetListSeparator().front()), parameter.type, &value)
          : TextToAttributeParameterValue(text, parameter.type, &value, parameter.usage == ParameterUsage::Restriction);
  if (!accepted) return std::nullopt;
  return std::optional<Variant>(std::in_place, std::move(value));
}

}  // namespace trellion
