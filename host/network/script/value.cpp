/*
 * Decides what a script value counts as when a number, a text, a truth or an order is wanted of
 * it, with Null treated in each case on its own.
 */
#include "host/network/script/value.h"

namespace trellion::script {

Value ValueOf(const Variant& value) {
  if (value.IsText()) return value.Text();
  if (value.Type() == VT_BOOL) return *value.ToBool();
  const std::optional<double> number = value.ToDouble();
  return number ? Value(*number) : Value();
}

double ToNumber(const Value& value) {
  if (const auto* number = std::get_if<double>(&value)) return *number;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  if (IsNull(value)) throw Error{u"a number is needed, but the value is Null"};
  const auto& text = std::get<String>(value);
  if (const std::optional<double> number = ParseDouble(Trim(text))) return *number;
  throw Error{u"the text \"" + text + u"\" is not a number"};
}

String ToText(const Value& value) {
  if (const auto* text = std::get_if<String>(&value)) return *text;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? u"True" : u"False";
  return IsNull(value) ? String() : ToString(std::get<double>(value));
}

bool IsTrue(const Value& value) {
  if (const auto* text = std::get_if<String>(&value)) {
    if (EqualsIgnoringCase(*text, u"True")) return true;
    // Any other text goes on to `ToNumber`: "0" is false, "2" is true and "maybe" throws.
    if (text->empty() || EqualsIgnoringCase(*text, u"False")) return false;
  }
  return !IsNull(value) && ToNumber(value) != 0;
}

std::partial_ordering Compare(const Value& left, const Value& right) {
  const auto* left_text = std::get_if<String>(&left);
  const auto* right_text = std::get_if<String>(&right);
  // The text "10" comes before the text "9" here; against the number 9 it is parsed and is the
  // greater.
  if (left_text && right_text) return *left_text <=> *right_text;
  if (left_text && IsNull(right)) return StringView(*left_text) <=> StringView();
  if (right_text && IsNull(left)) return StringView() <=> StringView(*right_text);
  // Two Nulls end here too, so `Null = Null` is false.
  if (IsNull(left) || IsNull(right)) return std::partial_ordering::unordered;
  return ToNumber(left) <=> ToNumber(right);
}

}  // namespace trellion::script
