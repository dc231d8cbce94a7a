/*
 * Turns solver settings into the rules that the engine searches by. MakeSolverRules fetches one
 * column of values per cost attribute, then one per restriction, and enters each in the rules. The
 * first failure ends it, with `made` filled up to that point.
 */
#include "host/analysis/solver_rules.h"

namespace trellion {
namespace {

engine::UTurns ToEngine(UTurnPolicy policy) {
  switch (policy) {
    case UTurnPolicy::Never:
      return engine::UTurns::Never;
    case UTurnPolicy::AtDeadEnds:
      return engine::UTurns::AtDeadEnds;
    case UTurnPolicy::AtDeadEndsAndIntersections:
      return engine::UTurns::AtDeadEndsAndIntersections;
    case UTurnPolicy::Anywhere:
      break;
  }
  // Also reached by a value outside the enumeration.
  return engine::UTurns::Anywhere;
}

}  // namespace

HRESULT MakeSolverRules(const BuiltNetwork& network, const SolverSettings& settings, const StringArray& cost_attributes,
                        SolverRules* made) {
  *made = {};
  made->rules.u_turns = ToEngine(settings.u_turns);
  for (const String& name : cost_attributes) {
    RETURN_IF_FAILED(network.Values(name, settings.attribute_parameters, &made->columns.emplace_back()));
    // Costs stay in the order of `cost_attributes`, so an index into one fits the other.
    made->rules.costs.push_back(made->columns.back().values);
  }
  for (const String& name : settings.restrictions) {
    RETURN_IF_FAILED(network.Values(name, settings.attribute_parameters, &made->columns.emplace_back()));
    // The same parameters that shaped the values also decide the usage stored beside them.
    const double usage = RestrictionUsage(*network.Definition().FindAttribute(name), settings.attribute_parameters);
    made->rules.restrictions.push_back({made->columns.back().values, usage});
  }
  return S_OK;
}

}  // namespace trellion
