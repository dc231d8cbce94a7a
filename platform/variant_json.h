#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/variant.h"

namespace trellion {

/// The text of a value, or null when it has no value.
nlohmann::ordered_json TextAsJson(const Variant& value);

/// Property sets become objects, lists become arrays, and numbers and booleans stay what they are. Any other value, at
/// any depth, is left to `other`.
nlohmann::ordered_json VariantAsJson(const Variant& value,
                                     nlohmann::ordered_json (*other)(const Variant&) = TextAsJson);

}  // namespace trellion
