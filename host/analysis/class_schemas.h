#pragma once

#include <memory>
#include <vector>

#include "host/api/analysis_classes.h"
#include "host/api/network_definition.h"
#include "host/api/solvers.h"

namespace trellion {

/// All that the fields of an analysis's classes depend on, read from the solver's settings and the network: classes
/// made from equal recipes are equal.
struct SchemaRecipe {
  AnalysisKind kind = AnalysisKind::Route;
  ComPtr<ISpatialReference> reference;
  bool has_z = false;
  bool has_m = false;
  /// The network's costs, those of them that the solver reports, and those in units of time.
  StringArray costs;
  StringArray reported;
  StringArray times;

  bool operator==(const SchemaRecipe&) const = default;
};

SchemaRecipe ReadSchemaRecipe(INetworkSolver& solver, const NetworkDefinition& network, ISpatialReference* reference);

/// The classes of an analysis on a network, with the fields that the solver's settings call for. The last are kept and
/// shared: a layer's classes are listed again and again, by each of its validations and by its tool, with a new
/// solver and context each time, and each class to open is found among them.
std::shared_ptr<const std::vector<ClassDefinition>> ClassSchemas(const SchemaRecipe& recipe);

}  // namespace trellion
