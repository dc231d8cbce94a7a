#include "host/network/travel_mode_object.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "platform/format.h"
#include "platform/variant_json.h"

namespace trellion {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int16_t kStreamVersion = 1;

constexpr std::pair<const char*, String TravelMode::*> kTextMembers[] = {
    {"name", &TravelMode::name},
    {"type", &TravelMode::type},
    {"description", &TravelMode::description},
    {"impedance", &TravelMode::impedance},
    {"timeAttribute", &TravelMode::time_attribute},
    {"distanceAttribute", &TravelMode::distance_attribute},
};

// The readers throw for a value of the wrong kind, which `ReadMember` tells of by the member's name.

String TextFrom(const Json& json) { return FromUtf8(json.get<std::string>()); }

Variant ScalarFrom(const Json& json) {
  if (json.is_null()) return {};
  if (json.is_boolean()) return json.get<bool>();
  if (json.is_number_integer() && json == json.get<std::int32_t>()) return json.get<std::int32_t>();
  return json.is_number() ? Variant(json.get<double>()) : Variant(TextFrom(json));
}

Variant ValueFrom(const Json& json) {
  if (!json.is_array()) return ScalarFrom(json);
  SafeArray array;
  for (const Json& item : json) {
    array.items.push_back(ScalarFrom(item));
    array.type =
        array.items.size() == 1 || array.type == array.items.back().Type() ? array.items.back().Type() : VT_VARIANT;
  }
  return array;
}

template <typename Enum>
Enum KeywordFrom(const Json& json, const Keywords<Enum>& keywords) {
  if (const auto value = keywords.Find(TextFrom(json))) return *value;
  throw std::invalid_argument(json.dump() + ", which is not one of: " + ToUtf8(Join(keywords.Texts(), u", ")));
}

/// Reads the member `key` where it is given, and not null; `kind` is what it must be.
template <class Read>
void ReadMember(const Json& json, const char* key, const char* kind, Read read) {
  if (!json.contains(key) || json[key].is_null()) return;
  try {
    read(json[key]);
  } catch (const Json::exception&) {
    throw std::invalid_argument(std::string("its \"") + key + "\" must be " + kind);
  } catch (const std::invalid_argument& error) {
    throw std::invalid_argument(std::string("its \"") + key + "\" is " + error.what());
  }
}

TravelMode ModeFrom(const Json& json) {
  if (!json.is_object()) throw std::invalid_argument("it is no JSON object");
  if (!json.contains("name") && !json.contains("impedance"))
    throw std::invalid_argument("it has neither a \"name\" nor an \"impedance\"");
  TravelMode mode;
  for (const auto& [key, member] : kTextMembers) {
    ReadMember(json, key, "text", [&](const Json& value) { mode.*member = TextFrom(value); });
  }
  ReadMember(json, "restrictions", "a list of texts", [&](const Json& value) {
    for (const Json& name : value) mode.restrictions.push_back(TextFrom(name));
  });
  ReadMember(json, "parameterValues", "a list of objects with an attribute, a parameter and a value",
             [&](const Json& value) {
               for (const Json& entry : value) {
                 mode.parameter_values.push_back(
                     {TextFrom(entry.at("attribute")), TextFrom(entry.at("parameter")), ValueFrom(entry.at("value"))});
               }
             });
  ReadMember(json, "uTurns", "text", [&](const Json& value) { mode.u_turns = KeywordFrom(value, kUTurnKeywords); });
  ReadMember(json, "useHierarchy", "true or false", [&](const Json& value) { mode.use_hierarchy = value.get<bool>(); });
  ReadMember(json, "simplificationTolerance", "a number",
             [&](const Json& value) { mode.simplification_tolerance = value.get<double>(); });
  ReadMember(json, "simplificationUnits", "text",
             [&](const Json& value) { mode.simplification_units = KeywordFrom(value, kNetworkUnitsKeywords); });
  return mode;
}

}  // namespace

String TravelModeObject::ToText() const {
  Json json;
  for (const auto& [key, member] : kTextMembers) json[key] = ToUtf8(mode_.*member);
  json["restrictions"] = Json::array();
  for (const String& name : mode_.restrictions) json["restrictions"].push_back(ToUtf8(name));
  json["parameterValues"] = Json::array();
  for (const auto& [attribute, parameter, value] : mode_.parameter_values) {
    json["parameterValues"].push_back(
        {{"attribute", ToUtf8(attribute)}, {"parameter", ToUtf8(parameter)}, {"value", VariantAsJson(value)}});
  }
  json["uTurns"] = ToUtf8(kUTurnKeywords.TextOf(mode_.u_turns));
  json["useHierarchy"] = mode_.use_hierarchy;
  json["simplificationTolerance"] = VariantAsJson(mode_.simplification_tolerance);
  json["simplificationUnits"] = ToUtf8(kNetworkUnitsKeywords.TextOf(mode_.simplification_units));
  return FromUtf8(json.dump());
}

HRESULT TravelModeObject::FromText(StringView json) {
  Json parsed;
  try {
    parsed = Json::parse(ToUtf8(json));
  } catch (const Json::parse_error& error) {
    return Failure(E_INVALIDARG,
                   Format(u"The value given is not valid JSON at character %d.", static_cast<int>(error.byte)));
  } catch (const Json::exception&) {
    // Such as a number beyond the range of any.
    return Failure(E_INVALIDARG, u"The value given is not JSON that can be read.");
  }
  try {
    mode_ = ModeFrom(parsed);
    return S_OK;
  } catch (const std::invalid_argument& error) {
    return Failure(E_INVALIDARG, Format(u"The value given is JSON, but no travel mode: %s.", FromUtf8(error.what())));
  } catch (const Json::exception& error) {
    return Failure(E_INVALIDARG, Format(u"The value given is JSON, but no travel mode: %s.", FromUtf8(error.what())));
  }
}

HRESULT TravelModeObject::Assign(IClone* source) {
  const auto other = As<ITravelMode>(source);
  return other ? Return(&mode_, other->Mode()) : E_INVALIDARG;
}

HRESULT TravelModeObject::IsEqual(IClone* other, bool* equal) {
  const auto mode = As<ITravelMode>(other);
  return Return(equal, mode && mode->Mode() == mode_);
}

HRESULT TravelModeObject::Save(IStream* stream, bool /*clear_dirty*/) {
  return stream ? WriteValues(*stream, kStreamVersion, mode_) : E_POINTER;
}

HRESULT TravelModeObject::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::int16_t version = 0;
  RETURN_IF_FAILED(ReadValues(*stream, &version));
  return version == kStreamVersion ? ReadValues(*stream, &mode_) : E_FAIL;
}

}  // namespace trellion
