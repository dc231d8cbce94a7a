#pragma once

#include <optional>

#include "host/api/network_definition.h"
#include "platform/variant.h"

// The values of attribute parameters, as users read and write them.
namespace trellion {

/// In the user's locale; empty for an array.
String VariantToDisplayText(const Variant& value);
/// The same, with the factors of a restriction as their keywords.
String AttributeParameterValueToText(const Variant& value);
/// Empty for what is no array.
String VariantArrayToDisplayText(const Variant& value, StringView separator);
/// Whichever of the three suits the parameter.
String ParameterValueText(const AttributeParameter& parameter, const Variant& value);

String GetListSeparator();

/// False when the text is no value of that type. A null or empty text is accepted and leaves `value` alone.
bool TextToAttributeParameterValue(const Variant& text, VARTYPE type, Variant* value, bool is_restriction_usage);
/// False when an item is no value of the array's type. No items give an empty value.
bool TextListToArrayValue(const StringArray& items, VARTYPE type, Variant* value);
/// Whichever of the two suits the parameter. An empty text gives a value that stands for the default.
std::optional<Variant> ParseParameterValue(const AttributeParameter& parameter, StringView text);

}  // namespace trellion
