/*
 * Gathers what a routing service offers into one JSON document, and turns such a document into a
 * network definition. FetchServiceDescription makes its requests in a fixed order: the portal's
 * utilities service, the travel modes, the tool's information and, failing that, the
 * closest-facility service as a fallback. It notes in the document which of the two sources gave
 * the attributes, because they spell their keywords differently. ReadServiceDescription makes no
 * requests: it reads the modes first and then hands each attribute to an AttributeReader, which
 * picks its keywords by that note.
 */
#include "src/layermodel/service_description.h"

#include <map>

#include "platform/format.h"
#include "src/framework/portal.h"
#include "src/framework/variant_text.h"

namespace trellion {
namespace {

constexpr Keywords<VARTYPE> kParameterTypes = {
    {u"Short", VT_I2},  {u"Integer", VT_I4},   {u"Float", VT_R4},    {u"Double", VT_R8},
    {u"Date", VT_DATE}, {u"Boolean", VT_BOOL}, {u"String", VT_BSTR},
};
// The same seven types as above, in the spelling of the fallback source. A type that is missing
// from the table in use makes ReadParameters drop the parameter.
constexpr Keywords<VARTYPE> kFallbackParameterTypes = {
    {u"VT_I2", VT_I2},     {u"VT_I4", VT_I4},     {u"VT_R4", VT_R4},     {u"VT_R8", VT_R8},
    {u"VT_DATE", VT_DATE}, {u"VT_BOOL", VT_BOOL}, {u"VT_BSTR", VT_BSTR},
};

/// The columns of the record set of travel modes.
enum Column { kModeName = 1, kModeId, kModeText };

/// The address of a service without which nothing can be described.
HRESULT RequireHelperService(StringView portal_url, StringView name, String* url, String* token) {
  // S_FALSE is a success code, so it is turned into a failure here; otherwise RETURN_IF_FAILED in
  // the caller would go on with an address that the portal did not give.
  const HRESULT listed = GetHelperServiceURL(portal_url, name, {}, url, token);
  return listed == S_FALSE ? Failure(E_FAIL, Format(u"The portal does not list the service %s.", name)) : listed;
}

HRESULT ReadTravelModes(const JsonValue& reply, NetworkDefinition& network) {
  // The reply carries the record set of modes as its first result and the id of the default mode
  // as its second.
  const JsonValue default_id = reply[u"results"][1][u"value"];
  if (!default_id.IsText()) return Failure(E_FAIL, u"The service's list of travel modes is incomplete.");
  ComPtr<ITable> records;
  ComPtr<ITravelMode> mode;
  RETURN_IF_FAILED(reply[u"results"][0][u"value"].ToRecordSet(&records));
  RETURN_IF_FAILED(Create(clsid::kTravelMode, &mode));
  // kModeText is 3, so at least four columns are needed before the rows below may be read by
  // column number.
  if (records->Fields().Count() <= kModeText) return Failure(E_FAIL, u"The service's travel modes lack a column.");

  return ForEachRow(*records, {}, [&](const IRow& row) {
    // A mode that cannot be parsed is left out. Its error is cleared because the walk goes on, and
    // a later success must not carry stale error information.
    if (FAILED(mode->FromText(row.Text(kModeText)))) {
      ClearErrorInfo();
      return S_OK;
    }
    network.travel_modes.push_back(mode->Mode());
    const String id = row.Text(kModeId);
    // The first row whose id matches wins. When the default's own row was skipped above, or no id
    // matches, the name stays empty and the holder of the definition has to choose one.
    if (network.default_travel_mode.empty() && !id.empty() && EqualsIgnoringCase(id, default_id.Text()))
      network.default_travel_mode = row.Text(kModeName);
    return S_OK;
  });
}

/// The factor of a restriction's usage, named as in "AVOID_HIGH" or as in "Avoid High".
std::optional<double> UsageFactor(StringView name) {
  return kRestrictionUsageKeywords.Find(ReplaceAll(name, u" ", u"_"));
}

/// Null when there is none, or it does not suit the parameter's type.
Variant ParameterValue(Variant given, const AttributeParameter& parameter) {
  if (given.ToText().empty()) return Variant::Null();
  // A usage keyword counts for the restriction's own usage parameter. In a general parameter the
  // same text stays text, and must then convert to the declared type.
  if (const auto factor = UsageFactor(given.Text()); factor && parameter.usage == ParameterUsage::Restriction) {
    given = *factor;
  } else if (parameter.type == VT_DATE && given.IsNumeric()) {
    // Dates arrive as milliseconds since the start of 1970, so 86400000 is 2 January 1970. This
    // case has to come before the one for plain numbers, which would take the count itself as the
    // value.
    given = FromUnixMilliseconds(given.ToInt64().value_or(0));
  } else if (const auto number = ParseDouble(given.Text()); number && parameter.type != VT_BSTR) {
    // The service does not write its numbers in the user's locale.
    given = *number;
  }
  // Converts to the declared type. A value that does not convert becomes null, so one bad default
  // costs neither the parameter nor its attribute.
  return SUCCEEDED(VariantToDisplayString(&given, given, parameter.type)) ? given : Variant::Null();
}

/// Reads the attribute part, whose keywords depend on where it came from.
class AttributeReader {
 public:
  // A description without the flag is read as one that came from the tool's information.
  explicit AttributeReader(const JsonValue& part)
      : from_tool_info_(part[u"generatedFromToolInfo"].Scalar().ToBool().value_or(true)) {
    // Indexed once so that each attribute finds its own parameters. When two entries share both
    // names, the later one replaces the earlier.
    for (const JsonValue& entry : part[u"attributeParameterValues"].Items())
      parameters_[entry[u"attributeName"].Text()][entry[u"parameterName"].Text()] = entry;
  }

  std::optional<NetworkAttribute> Read(const JsonValue& entry) {
    const auto is_text = [&](StringView key) { return entry[key].IsText(); };
    const auto data_type = Find(kAttributeDataTypeKeywords, u"vumoTQDT", entry[u"dataType"]);
    const auto usage = Find(kAttributeUsageKeywords, u"vumoTQUT", entry[u"usageType"]);
    // Without these parts the attribute is given up as a whole. Unknown units are milder: their
    // text must be there, but a keyword that is not in the table reads as NetworkUnits::Unknown.
    if (!data_type || !usage || !is_text(u"name") || !is_text(u"units") || !is_text(u"restrictionUsageParameterName") ||
        !entry[u"parameterNames"].IsArray())
      return std::nullopt;

    NetworkAttribute attribute;
    attribute.name = entry[u"name"].Text();
    attribute.usage = *usage;
    attribute.data_type = *data_type;
    attribute.units = Find(kNetworkUnitsKeywords, u"vumoTQU", entry[u"units"]).value_or(NetworkUnits::Unknown);
    attribute.parameters = ReadParameters(attribute.name, entry[u"restrictionUsageParameterName"].Text());
    return attribute;
  }

 private:
  /// A fallback description has the same keywords, each behind a prefix.
  template <class T>
  std::optional<T> Find(const Keywords<T>& keywords, StringView fallback_prefix, const JsonValue& keyword) const {
    // With the prefix "vumoTQUT" the first eight characters are cut off and the rest is looked up.
    // Text that lacks the prefix finds nothing, even if it is a valid keyword of the other source.
    const StringView prefix = from_tool_info_ ? StringView() : fallback_prefix;
    const String text = keyword.Text();
    return StartsWithIgnoringCase(text, prefix) ? keywords.Find(text.substr(prefix.size())) : std::nullopt;
  }

  std::vector<AttributeParameter> ReadParameters(const String& attribute, StringView usage_parameter) {
    std::vector<AttributeParameter> parameters;
    // The lookup adds an empty entry for an attribute without values, which is why this method
    // cannot be const. The parameters come out in the order of the map, by name, and not in that
    // of the service.
    for (const auto& [name, entry] : parameters_[attribute]) {
      const auto type =
          (from_tool_info_ ? kParameterTypes : kFallbackParameterTypes).Find(entry[u"parameterType"].Text());
      if (name.empty() || !type) continue;
      const ParameterUsage usage =
          EqualsIgnoringCase(name, usage_parameter) ? ParameterUsage::Restriction : ParameterUsage::General;
      AttributeParameter& parameter = parameters.emplace_back(AttributeParameter{name, usage, *type, {}});
      // The record is made first because ParameterValue needs its type and usage to read the
      // default.
      parameter.default_value = ParameterValue(entry[u"value"].Scalar(), parameter);
    }
    return parameters;
  }

  bool from_tool_info_;
  std::map<String, std::map<String, JsonValue>> parameters_;  ///< By attribute, and then by name.
};

}  // namespace

HRESULT FetchServiceDescription(StringView portal_url, StringView service_name, StringView tool_name, String* last_url,
                                JsonValue* description) {
  String utilities;
  String token;
  *last_url = portal_url;
  RETURN_IF_FAILED(AsDenial(RequireHelperService(portal_url, u"routingUtilities", &utilities, &token)));
  JsonValue travel_modes;
  *last_url = Format(u"%s/GetTravelModes/execute", utilities);
  RETURN_IF_FAILED(AsDenial(GetFromService(*last_url, token, &travel_modes)));

  JsonValue reply;
  *last_url = Format(u"%s/GetToolInfo/execute", utilities);
  const WebRequest tool = WebRequest().Add(u"serviceName", service_name).Add(u"toolName", tool_name);
  // Failing here is no reason to stop. The error is cleared, and the missing network object then
  // leads to the fallback below.
  if (FAILED(GetFromService(*last_url, token, &reply, tool))) ClearErrorInfo();
  const JsonValue tool_info = reply[u"results"][0][u"value"];
  JsonValue network = tool_info[u"networkDataset"];
  JsonValue parameter_values = network[u"attributeParameterValues"];

  const bool from_tool_info = network.IsObject();
  if (!from_tool_info) {
    String fallback;
    *last_url = portal_url;
    RETURN_IF_FAILED(RequireHelperService(portal_url, u"closestFacility", &fallback, nullptr));
    *last_url = fallback;
    RETURN_IF_FAILED(GetFromService(fallback, token, &reply));
    network = reply[u"networkDataset"];
    // The fallback brings no parameter values. An empty array still passes the check below, and
    // the attributes then come out without parameters.
    parameter_values = JsonValue::Parse(u"[]");
  }
  if (!parameter_values.IsArray() || !network[u"networkAttributes"].IsArray())
    return Failure(E_FAIL, u"The service does not describe its network's attributes.");

  const JsonValue attributes = JsonValue::Object({
      {u"generatedFromToolInfo", JsonValue::Parse(from_tool_info ? u"true" : u"false")},
      {u"attributeParameterValues", parameter_values},
      {u"networkAttributes", network[u"networkAttributes"]},
  });
  return Return(description, JsonValue::Object({{u"travelModes", travel_modes},
                                                {u"networkAttributesAndParameterValues", attributes},
                                                {u"serviceLimits", tool_info[u"serviceLimits"]}}));
}

HRESULT ReadServiceDescription(const JsonValue& description, NetworkDefinition* network) {
  // A description may lack travel modes altogether. Once the part is there, a missing default id
  // or column fails the whole call, whereas a bad attribute is merely skipped.
  if (const JsonValue modes = description[u"travelModes"]) RETURN_IF_FAILED(ReadTravelModes(modes, *network));
  const JsonValue part = description[u"networkAttributesAndParameterValues"];
  AttributeReader reader(part);
  for (const JsonValue& entry : part[u"networkAttributes"].Items()) {
    if (std::optional<NetworkAttribute> attribute = reader.Read(entry)) network->attributes.push_back(*attribute);
  }
  return S_OK;
}

}  // namespace trellion
