#include "host/network/travel_mode_object.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/geoprocessing/suggestions.h"
#include "platform/format.h"
#include "platform/text.h"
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

/// The members besides the texts. With them, these are all that `ToText` writes and all that `FromText` takes, so
/// that a member misspelled is refused rather than its setting left out without a word.
constexpr const char* kOtherMembers[] = {"restrictions", "parameterValues",         "uTurns",
                                         "useHierarchy", "simplificationTolerance", "simplificationUnits"};
constexpr const char* kParameterValueMembers[] = {"attribute", "parameter", "value"};

/// A member given twice within one object, which JSON readers take the last of without a word; `within` is the
/// member of the mode whose value holds that object, empty for the mode itself.
struct Repeat {
  std::string member;
  std::string within;
};

std::string Quoted(const std::string& key) { return Json(key).dump(); }

/// Parses `text`, noting the first member that an object repeats, and in `reading` the member last begun, which
/// names the one whose number is out of range when the parser throws for it.
Json ParseNotingRepeats(const std::string& text, std::optional<Repeat>& repeat, std::string& reading) {
  std::vector<std::set<std::string>> open;  // The members read so far of each object being read.
  std::string member;
  return Json::parse(text, [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) open.emplace_back();
    if (event == Json::parse_event_t::object_end && !open.empty()) open.pop_back();
    if (event == Json::parse_event_t::key && !open.empty()) {
      std::string key = parsed.get<std::string>();
      if (open.size() == 1) member = key;
      reading = open.size() == 1 ? Quoted(key) : Quoted(key) + " within its " + Quoted(member);
      if (!open.back().insert(std::move(key)).second && !repeat)
        repeat = Repeat{parsed.get<std::string>(), open.size() == 1 ? std::string() : member};
    }
    return true;
  });
}

void RefuseRepeat(const std::optional<Repeat>& repeat) {
  if (!repeat) return;
  if (repeat->within.empty()) throw std::invalid_argument("its " + Quoted(repeat->member) + " is given twice");
  throw std::invalid_argument(Quoted(repeat->member) + " is given twice within its " + Quoted(repeat->within));
}

/// Refuses a member of `object` that is none of `known`, naming the nearest of those. `holder` says what has the
/// member, and `kind` what it should be a member of.
void RefuseUnknownMembers(const Json& object, const StringArray& known, const std::string& holder,
                          const std::string& kind) {
  for (const auto& [key, value] : object.items()) {
    const String name = FromUtf8(key);
    if (std::ranges::count(known, name)) continue;
    const String nearest = DidYouMean(name, known);
    throw std::invalid_argument(
        holder + " has a member " + Quoted(key) + ", which no " + kind + " has." +
        (nearest.empty() ? " A " + kind + " has " + ToUtf8(Join(known, u", ")) + "." : ToUtf8(nearest)));
  }
}

void RefuseUnknownMembers(const Json& json) {
  StringArray known;
  for (const auto& [key, member] : kTextMembers) known.push_back(FromUtf8(key));
  for (const char* key : kOtherMembers) known.push_back(FromUtf8(key));
  RefuseUnknownMembers(json, known, "it", "travel mode");

  const auto entries = json.find("parameterValues");
  if (entries == json.end() || !entries->is_array()) return;
  StringArray entry_members;
  for (const char* key : kParameterValueMembers) entry_members.push_back(FromUtf8(key));
  for (const Json& entry : *entries) {
    if (entry.is_object())
      RefuseUnknownMembers(entry, entry_members, "an entry of its \"parameterValues\"", "parameter value");
  }
}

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

TravelMode ModeFrom(const Json& json, const std::optional<Repeat>& repeat) {
  if (!json.is_object()) throw std::invalid_argument("it is no JSON object");
  RefuseRepeat(repeat);
  if (!json.contains("name") && !json.contains("impedance"))
    throw std::invalid_argument("it has neither a \"name\" nor an \"impedance\"");
  RefuseUnknownMembers(json);
  TravelMode mode;
  for (const auto& [key, member] : kTextMembers) {
    ReadMember(json, key, "text", [&](const Json& value) { mode.*member = TextFrom(value); });
  }
  // A name is shown on a line of its own and chosen from lists, where a line break or an escape would garble it.
  if (EscapedControls(mode.name) != mode.name) {
    throw std::invalid_argument("its \"name\", \"" + ToUtf8(EscapedControls(mode.name)) +
                                "\", holds a control character, which the name of a travel mode cannot hold");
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
  ReadMember(json, "simplificationTolerance", "a number", [&](const Json& value) {
    mode.simplification_tolerance = value.get<double>();
    if (*mode.simplification_tolerance < 0) throw std::invalid_argument(value.dump() + ", which must not be negative");
  });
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
  std::optional<Repeat> repeat;
  std::string reading;
  try {
    parsed = ParseNotingRepeats(ToUtf8(json), repeat, reading);
  } catch (const Json::out_of_range&) {
    const String where = reading.empty() ? String(u"it holds") : Concat(u"its ", FromUtf8(reading), u" is");
    return Failure(E_INVALIDARG,
                   Concat(u"The value given is JSON, but no travel mode: ", where, u" a number too large to be read."));
  } catch (const Json::parse_error& error) {
    // The reader refuses an escape of half a pair, which stands for no character, in words of its own.
    if (std::string_view(error.what()).find("surrogate") != std::string_view::npos) {
      return Failure(E_INVALIDARG,
                     Format(u"The value given holds, near character %d, an escape of half a pair of UTF-16 "
                            u"surrogates, such as \\ud800 alone, which stands for no character. Give the whole pair, "
                            u"or the character itself.",
                            static_cast<int>(error.byte)));
    }
    return Failure(E_INVALIDARG,
                   Format(u"The value given is not valid JSON at character %d.", static_cast<int>(error.byte)));
  } catch (const Json::exception&) {
    return Failure(E_INVALIDARG, u"The value given is not JSON that can be read.");
  }
  const auto refuse = [](const std::exception& error) {
    const String reason = FromUtf8(error.what());
    const bool ended = reason.ends_with(u'.') || reason.ends_with(u'?');
    return Failure(E_INVALIDARG, Concat(u"The value given is JSON, but no travel mode: ", reason, ended ? u"" : u"."));
  };
  try {
    mode_ = ModeFrom(parsed, repeat);
    return S_OK;
  } catch (const std::invalid_argument& error) {
    return refuse(error);
  } catch (const Json::exception& error) {
    return refuse(error);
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
