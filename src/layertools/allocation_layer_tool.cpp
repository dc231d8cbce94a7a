/*
 * Decides which numbers of a location-allocation tool apply to the chosen problem type and decay
 * function, checks those, and copies them into the settings. UpdateOwnParameters records the
 * choice in the enabled flags, and CheckOwnParameters reads it back from them, so the flags have
 * to be current when the check runs. ApplyNumbers does not look at the flags: it decides again
 * from the problem and decay already held in the settings.
 */
#include "src/layertools/allocation_layer_tool.h"

#include "src/framework/setting_rules.h"
#include "src/framework/solver_keywords.h"

namespace trellion {
namespace {

/// These two find out for themselves how many facilities it takes.
bool UsesFacilityCount(AllocationProblem problem) {
  return problem != AllocationProblem::MinimizeFacilities && problem != AllocationProblem::TargetMarketShare;
}

}  // namespace

void AllocationLayerTool::UpdateOwnParameters(GPParameters& parameters, const SourceState&) {
  // Text that matches no keyword counts as MinimizeImpedance, and below as Linear, which leaves
  // the facility count enabled and the market share, capacity and decay parameter disabled.
  const AllocationProblem problem =
      kProblemTypeKeywords.Find(parameters[at_.problem_type].Text()).value_or(AllocationProblem::MinimizeImpedance);
  const DecayFunction decay = kDecayKeywords.Find(parameters[at_.decay].Text()).value_or(DecayFunction::Linear);
  parameters[at_.facility_count].enabled = UsesFacilityCount(problem);
  parameters[at_.market_share].enabled = problem == AllocationProblem::TargetMarketShare;
  parameters[at_.capacity].enabled = problem == AllocationProblem::MaximizeCapacitatedCoverage;
  parameters[at_.decay_parameter].enabled = decay != DecayFunction::Linear;
}

void AllocationLayerTool::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  // The enabled flag outranks the value: with Linear decay a decay parameter of 0 has its message
  // cleared, while with another function the same 0 is reported.
  const auto check_if_used = [&](std::int32_t index, bool is_sound, message::Code complaint) {
    if (!parameters[index].enabled) {
      messages.ClearParameterMessage(index);
    } else if (!is_sound) {
      messages.SetBadParameter(index, complaint);
    }
  };
  const auto keeps = [&](std::int32_t index, double value, const NumberRule& rule) {
    check_if_used(index, rule.holds(value), rule.complaint);
  };
  RequirePositive(parameters, at_.cutoff, messages);
  keeps(at_.facility_count, parameters[at_.facility_count].Long().value_or(1), kAboveZero);
  // An empty optional compares unequal to 0.0, so an empty decay parameter passes here, and
  // ApplyNumbers then puts 1 in its place.
  check_if_used(at_.decay_parameter, parameters[at_.decay_parameter].Double() != 0.0, message::kDecayParameterIsZero);
  keeps(at_.market_share, parameters[at_.market_share].Double().value_or(0), kMarketShare);
  keeps(at_.capacity, parameters[at_.capacity].Double().value_or(0), kAboveZero);
}

// Callers must set `settings.problem` and `settings.decay` first, because they select which
// numbers are copied; the others keep the value they had.
void AllocationLayerTool::ApplyNumbers(const GPParameters& parameters, LocationAllocationSettings& settings) const {
  settings.cutoff = parameters[at_.cutoff].Double();
  if (UsesFacilityCount(settings.problem)) settings.facility_count = parameters[at_.facility_count].Long().value_or(1);
  if (settings.decay != DecayFunction::Linear)
    settings.decay_parameter = parameters[at_.decay_parameter].Double().value_or(1);
  if (settings.problem == AllocationProblem::TargetMarketShare)
    settings.target_market_share = parameters[at_.market_share].Double().value_or(settings.target_market_share);
  if (settings.problem == AllocationProblem::MaximizeCapacitatedCoverage)
    settings.capacity = parameters[at_.capacity].Double().value_or(settings.capacity);
}

}  // namespace trellion
