/*
 * Answers questions about a network's definition: which names to offer for a parameter, and which
 * defaults to take. The defaults for impedance, restrictions and hierarchy first ask the network's
 * default travel mode and turn to the attributes themselves only when there is none. Nothing here
 * changes the network; `UpdateHierarchyParameter` alone writes to a parameter.
 */
#include "src/framework/network_attributes.h"

#include "src/framework/parameter_text.h"

namespace trellion {
namespace {

bool HasUnits(const NetworkAttribute& attribute, UnitKind kind) {
  return kind == UnitKind::Any || (kind == UnitKind::Time ? IsTime(attribute.units) : IsDistance(attribute.units));
}

// A mode that names no attribute for the wanted kind of units falls back on its impedance, which
// may be of another kind. The caller's own test of the units then keeps it from being chosen.
String AttributeOfMode(const TravelMode& mode, UnitKind kind) {
  if (kind == UnitKind::Time && !mode.time_attribute.empty()) return mode.time_attribute;
  if (kind == UnitKind::Distance && !mode.distance_attribute.empty()) return mode.distance_attribute;
  return mode.impedance;
}

/// The higher, the better an attribute serves as the impedance.
int Merit(const NetworkAttribute& attribute, StringView named_by_mode) {
  // The mode's attribute beats one flagged as default, and that beats all the units. Between
  // unflagged costs, Minutes with 6 wins over Hours with 4, and a known unit outside time has 2.
  if (EqualsIgnoringCase(attribute.name, named_by_mode)) return 8;
  if (attribute.use_by_default) return 7;
  switch (attribute.units) {
    case NetworkUnits::Minutes:
      return 6;
    case NetworkUnits::Seconds:
      return 5;
    case NetworkUnits::Hours:
      return 4;
    case NetworkUnits::Days:
      return 3;
    case NetworkUnits::Unknown:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

StringArray GetNetworkAttributeNameList(const NetworkDefinition& network, AttributeUsage usage, UnitKind units) {
  StringArray names;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage == usage && HasUnits(attribute, units)) names.push_back(attribute.name);
  }
  SortNames(names);
  return names;
}

StringArray GetTravelModeNameList(const NetworkDefinition& network, const GPDomain* impedances, bool add_custom) {
  StringArray names;
  for (const TravelMode& mode : network.travel_modes) {
    if (!impedances || impedances->FindKeyword(mode.impedance)) names.push_back(mode.name);
  }
  SortNames(names);
  // Added after the sorting, so that it stays last.
  if (add_custom) names.emplace_back(kCustomTravelMode);
  return names;
}

StringArray GetEdgeSourceNameList(const NetworkDefinition& network) {
  // These names keep the order of the network's sources and are not sorted.
  StringArray names;
  for (const NetworkSource& source : network.sources) {
    if (source.type == SourceType::Edge) names.push_back(source.name);
  }
  return names;
}

// Stops at the first name that is not offered. For the kind "restriction", the name "X" and the
// offers A and B, the text is: The network has no restriction "X". It has A, B.
HRESULT CheckOfferedNames(std::span<const String> names, const StringArray& offered, StringView kind) {
  for (const String& name : names) {
    if (!ContainsIgnoringCase(offered, name))
      return Failure(E_INVALIDARG, Concat(u"The network has no ", kind, u" \"", name, u"\". It has ",
                                          offered.empty() ? u"none" : Join(offered, u", "), u"."));
  }
  return S_OK;
}

const TravelMode* GetDefaultTravelMode(const NetworkDefinition& network) {
  return network.default_travel_mode.empty() ? nullptr : network.FindTravelMode(network.default_travel_mode);
}

String ChooseDefaultImpedanceAttribute(const NetworkDefinition& network, UnitKind units) {
  const TravelMode* mode = GetDefaultTravelMode(network);
  const String named_by_mode = mode ? AttributeOfMode(*mode, units) : String();
  String best;
  int best_merit = 0;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage != AttributeUsage::Cost || attribute.name.empty() || !HasUnits(attribute, units)) continue;
    // Only a higher merit replaces the best, so of two equals the first in the network's order
    // stays. The result is empty when no cost has the wanted units.
    if (const int merit = Merit(attribute, named_by_mode); merit > best_merit) {
      best = attribute.name;
      best_merit = merit;
    }
  }
  return best;
}

StringArray GetDefaultRestrictionAttributes(const NetworkDefinition& network) {
  // The mode's list holds even when it is empty, and the flags of the attributes are then not
  // asked.
  if (const TravelMode* mode = GetDefaultTravelMode(network)) return mode->restrictions;
  StringArray names;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (attribute.usage == AttributeUsage::Restriction && attribute.use_by_default) names.push_back(attribute.name);
  }
  return names;
}

bool IsTimeUnitsAttribute(const NetworkDefinition& network, StringView attribute_name) {
  const NetworkAttribute* attribute = network.FindAttribute(StripQuotesAndTrim(attribute_name));
  return attribute && IsTime(attribute->units);
}

HierarchyState GetNetworkHierarchyState(const NetworkDefinition& network) {
  const bool is_service = network.type == NetworkType::Service;
  const NetworkAttribute* attribute = network.HierarchyAttribute();
  if (!is_service && !attribute) return {};
  const TravelMode* mode = GetDefaultTravelMode(network);
  // A service has a hierarchy even with no attribute for it. `attribute` may be null then, and
  // testing `is_service` first keeps it from being read.
  return {true, mode ? mode->use_hierarchy : is_service || attribute->use_by_default};
}

void UpdateHierarchyParameter(GPParameter& hierarchy, const NetworkDefinition& network, bool reset) {
  const HierarchyState state = GetNetworkHierarchyState(network);
  hierarchy.enabled = state.present;
  // A value already given stays unless the network has no hierarchy or a reset is asked for. Where
  // the default is on, a reset gives true, while an empty parameter without a reset becomes false.
  if (!state.present || reset || hierarchy.IsEmpty()) hierarchy.SetFlag(reset && state.used_by_default);
}

}  // namespace trellion
