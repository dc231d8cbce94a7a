#pragma once

#include <cstdint>
#include <initializer_list>

#include "host/api/gp_parameters.h"
#include "host/api/keywords.h"
#include "host/api/network_context.h"
#include "src/framework/parameter_text.h"

namespace trellion {

/// Where a tool has the parameters that all solvers share.
struct CommonSolverParameters {
  std::int32_t travel_mode = kNoParameter;
  std::int32_t impedance = kNoParameter;
  std::int32_t u_turns = kNoParameter;
  std::int32_t restrictions = kNoParameter;
  std::int32_t accumulators = kNoParameter;
  std::int32_t hierarchy = kNoParameter;
  std::int32_t hierarchy_settings = kNoParameter;
  std::int32_t time_of_day = kNoParameter;
  std::int32_t time_zone = kNoParameter;
  bool drop_unknown_restrictions = false;
};

/// Puts them on the context's solver, in the order above. The first that cannot be applied is marked and ends the run.
HRESULT ApplyCommonSolverParameters(const GPParameters& parameters, const CommonSolverParameters& positions,
                                    TimeOfDayUsage time_usage, INetworkContext& context, IGPMessages& messages);

/// The mode that a parameter holds, names, or gives in its text form.
std::optional<TravelMode> TravelModeOf(const GPParameter& parameter, const NetworkDefinition& network);

/// Withdraws the framework's objection to a travel mode that is given whole and not by its name.
void AcceptTravelModeDefinition(const GPParameters& parameters, std::int32_t index, IGPMessages& messages);

/// S_FALSE, with a warning that lists them, when names were dropped. They are compared with regard to case.
HRESULT RemoveUnknownRestrictions(StringArray& restrictions, const NetworkDefinition& network, GPMessage* warning);

/// Enables the parameters that a travel mode would replace, when the mode is "CUSTOM", and otherwise disables them.
void EnableCustomTravelModeParameters(GPParameters& parameters, std::int32_t travel_mode,
                                      std::initializer_list<std::int32_t> dependents);

/// Sets the usage, and the time of day when the parameter holds one; without one the usage is "not used".
void ApplyTimeOfDay(const GPParameter& time_of_day, TimeOfDayUsage usage, TimeSettings& time);

/// Marks a parameter whose value the solver cannot take, and returns `result`.
HRESULT RefuseValue(std::int32_t index, IGPMessages& messages, HRESULT result = E_FAIL);

/// Gives a setting the value of a parameter's keyword. Any other text is refused. None gives `when_empty`, or else
/// leaves the solver's own default.
template <class T>
HRESULT ApplyKeyword(const GPParameters& parameters, std::int32_t index, const Keywords<T>& keywords, T& setting,
                     IGPMessages& messages, std::optional<std::type_identity_t<T>> when_empty = std::nullopt) {
  const std::optional<T> value =
      parameters[index].IsEmpty() ? when_empty.value_or(setting) : keywords.Find(parameters[index].Text());
  return value ? Return(&setting, *value) : RefuseValue(index, messages);
}

/// The same for a setting that keeps its value unless the text is a keyword.
template <class T>
void ApplyKeywordIfKnown(const GPParameter& parameter, const Keywords<T>& keywords, T& setting) {
  setting = keywords.Find(parameter.Text()).value_or(setting);
}

}  // namespace trellion
