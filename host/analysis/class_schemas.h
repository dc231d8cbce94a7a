#pragma once

#include <vector>

#include "host/api/analysis_classes.h"
#include "host/api/network_definition.h"
#include "host/api/solvers.h"

namespace trellion {

/// The classes of an analysis on a network, with the fields that the solver's settings call for.
std::vector<ClassDefinition> ClassSchemas(INetworkSolver& solver, const NetworkDefinition& network,
                                          ISpatialReference* reference);

}  // namespace trellion
