#pragma once

#include <vector>

#include "engine/search/travel_rules.h"
#include "host/api/solver_settings.h"
#include "host/network/built_network.h"

namespace trellion {

/// A solver's settings in the engine's terms, barriers aside.
struct SolverRules {
  engine::TravelRules rules;
  std::vector<AttributeColumns> columns;  ///< Keeps alive the values that `rules` points at.
};

/// `cost_attributes` become the rules' costs, so the impedance comes first.
HRESULT MakeSolverRules(const BuiltNetwork& network, const SolverSettings& settings, const StringArray& cost_attributes,
                        SolverRules* made);

}  // namespace trellion
