#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "host/api/json.h"

namespace trellion {

using JsonNode = nlohmann::ordered_json;

/// A discarded value for a text that is not JSON, or that nests too deeply.
JsonNode ParseJson(std::string_view text);

/// A text, a number or a boolean; null for anything else.
Variant ScalarOf(const JsonNode& value);

ComPtr<IJSONValue> MakeJsonValue(JsonNode document);

}  // namespace trellion
