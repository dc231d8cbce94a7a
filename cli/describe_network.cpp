/*
 * Adds what is particular to a network to a description that the caller has begun. The element
 * counts come from a query on the network, while the sources, attributes and travel modes come
 * from its definition. Lists and optional settings that are empty get no key, so a reader of the
 * JSON must allow for their absence.
 */
#include "cli/describe_network.h"

#include <nlohmann/json.hpp>

namespace trellion {
namespace {

using Json = nlohmann::ordered_json;

// The words shown for each state; scripts that read the JSON depend on them, so a change here
// changes the output.
constexpr Keywords<BuildState> kStates = {
    {u"never built", BuildState::NeverBuilt}, {u"stale", BuildState::Stale}, {u"built", BuildState::Built}};

constexpr Keywords<SourceType> kSourceTypes = {{u"edges", SourceType::Edge},
                                               {u"junctions", SourceType::Junction},
                                               {u"system junctions", SourceType::SystemJunction},
                                               {u"turns", SourceType::Turn}};

// Units are left out when unknown.
Json DescribeAttribute(const NetworkAttribute& attribute) {
  Json description = {{"name", ToUtf8(attribute.name)},
                      {"usage", ToUtf8(kAttributeUsageKeywords.TextOf(attribute.usage))}};
  if (attribute.units != NetworkUnits::Unknown)
    description["units"] = ToUtf8(kNetworkUnitsKeywords.TextOf(attribute.units));
  description["use_by_default"] = attribute.use_by_default;
  for (const AttributeParameter& parameter : attribute.parameters) {
    // Parameters form an object keyed by name, not a list of records, which keeps them on the
    // attribute's own line in the printed outline. Only the default value of each is shown.
    description["parameters"][ToUtf8(parameter.name)] = ToUtf8(parameter.default_value.ToText());
  }
  return description;
}

// The restrictions are joined into one text, as "A;B", and not given as an array; with none, the
// text is empty.
Json DescribeTravelMode(const TravelMode& mode) {
  return {{"name", ToUtf8(mode.name)},
          {"impedance", ToUtf8(mode.impedance)},
          {"restrictions", ToUtf8(Join(mode.restrictions, u";"))},
          {"u_turns", ToUtf8(kUTurnKeywords.TextOf(mode.u_turns))}};
}

}  // namespace

HRESULT DescribeNetwork(INetworkDataset& network, Json& description) {
  ComPtr<INetworkQuery> elements;
  // Opened before any key is written, so a network that cannot be queried leaves the description
  // without a part of this.
  RETURN_IF_FAILED(network.OpenQuery(&elements));
  description["state"] = ToUtf8(kStates.TextOf(network.State()));
  description["edges"] = elements->ElementCount(ElementType::Edge);
  description["junctions"] = elements->ElementCount(ElementType::Junction);
  description["turns"] = elements->ElementCount(ElementType::Turn);

  const NetworkDefinition& definition = network.Definition();
  description["generation"] = definition.generation;
  // Tells only whether directions are set up, not how.
  description["directions"] = definition.directions.has_value();
  if (!definition.time_zone.name.empty()) description["time_zone"] = ToUtf8(definition.time_zone.name);
  for (const NetworkSource& source : definition.sources) {
    description["sources"].push_back(
        {{"name", ToUtf8(source.name)}, {"holds", ToUtf8(kSourceTypes.TextOf(source.type))}, {"source_id", source.id}});
  }
  for (const NetworkAttribute& attribute : definition.attributes) {
    description["attributes"].push_back(DescribeAttribute(attribute));
  }
  for (const TravelMode& mode : definition.travel_modes)
    description["travel_modes"].push_back(DescribeTravelMode(mode));
  // Given by name, to be matched with an entry of "travel_modes".
  if (!definition.default_travel_mode.empty())
    description["default_travel_mode"] = ToUtf8(definition.default_travel_mode);
  return S_OK;
}

}  // namespace trellion
