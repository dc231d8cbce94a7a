/*
 * Derives from the plain settings what a solve needs to know: which attributes to report, which
 * one serves as its clock, and what travel mode the settings now amount to.
 */
#include "host/api/solver_settings.h"

#include "host/api/network_definition.h"

namespace trellion {

// The pointer leads into `attribute_parameters`, so it does not outlast a change in that list's
// size.
AttributeParameterValue* SolverSettings::FindAttributeParameter(StringView attribute, StringView parameter) {
  for (AttributeParameterValue& value : attribute_parameters) {
    if (EqualsIgnoringCase(value.attribute, attribute) && EqualsIgnoringCase(value.parameter, parameter)) return &value;
  }
  return nullptr;
}

StringArray SolverSettings::ReportedAttributes() const {
  StringArray names;
  if (!impedance.empty()) names.push_back(impedance);
  for (const String& name : accumulators) {
    // Names that differ only in case count once: impedance `Minutes` with accumulators `Miles` and
    // `minutes` gives `Minutes`, `Miles`.
    if (!ContainsIgnoringCase(names, name)) names.push_back(name);
  }
  return names;
}

TravelMode SolverSettings::CurrentTravelMode() const {
  TravelMode mode = travel_mode.value_or(TravelMode{});
  mode.impedance = impedance;
  mode.restrictions = restrictions;
  mode.parameter_values = attribute_parameters;
  mode.u_turns = u_turns;
  mode.use_hierarchy = hierarchy.use;
  // Cleared first, or the applied mode's tolerance would outlive one that was since removed from
  // the settings.
  mode.simplification_tolerance.reset();
  if (simplification_tolerance) {
    std::tie(mode.simplification_tolerance, mode.simplification_units) =
        InNetworkUnits(simplification_tolerance->value, simplification_tolerance->units);
  }
  return mode;
}

String SolverSettings::ClockAttribute(const NetworkDefinition& network) const {
  StringArray candidates{impedance};
  if (travel_mode) candidates.push_back(travel_mode->time_attribute);
  candidates.insert(candidates.end(), accumulators.begin(), accumulators.end());
  if (network.directions) candidates.push_back(network.directions->time_attribute);
  for (const String& name : candidates) {
    const NetworkAttribute* attribute = network.FindAttribute(name);
    // A name that the network lacks is passed over, and the result has the network's own spelling.
    if (attribute && IsTime(attribute->units)) return attribute->name;
  }
  return {};
}

}  // namespace trellion
