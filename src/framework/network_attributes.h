#pragma once

#include <span>

#include "host/api/gp_parameters.h"
#include "host/api/network_definition.h"

// The choices and defaults that a network gives to the parameters of a tool. Names come as lists, never joined, since
// a name may hold any separator.
namespace trellion {

enum class UnitKind { Any, Time, Distance };

/// Sorted.
StringArray GetNetworkAttributeNameList(const NetworkDefinition& network, AttributeUsage usage,
                                        UnitKind units = UnitKind::Any);

inline constexpr StringView kCustomTravelMode = u"CUSTOM";

/// Sorted, with "CUSTOM" last when asked for. With `impedances`, only the modes whose impedance it admits.
StringArray GetTravelModeNameList(const NetworkDefinition& network, const GPDomain* impedances = nullptr,
                                  bool add_custom = false);

/// In the network's order.
StringArray GetEdgeSourceNameList(const NetworkDefinition& network);

/// Null when there is none.
const TravelMode* GetDefaultTravelMode(const NetworkDefinition& network);

/// The cost attribute to propose; empty when none has such units.
String ChooseDefaultImpedanceAttribute(const NetworkDefinition& network, UnitKind units = UnitKind::Any);

StringArray GetDefaultRestrictionAttributes(const NetworkDefinition& network);

bool IsTimeUnitsAttribute(const NetworkDefinition& network, StringView attribute_name);

/// Fails unless each name is one of `offered`, in any case, and says which are: "The network has no cost attribute
/// \"Length\". It has Meters, Minutes." `kind` is what a name stands for, as "cost attribute".
HRESULT CheckOfferedNames(std::span<const String> names, const StringArray& offered, StringView kind);

struct HierarchyState {
  bool present = false;
  bool used_by_default = false;
};

HierarchyState GetNetworkHierarchyState(const NetworkDefinition& network);

/// Keeps a hierarchy switch in step with the network; `reset` gives it the network's default.
void UpdateHierarchyParameter(GPParameter& hierarchy, const NetworkDefinition& network, bool reset);

}  // namespace trellion
