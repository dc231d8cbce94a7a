#pragma once

#include <memory>
#include <vector>

#include "host/analysis/solvers/solved_route.h"
#include "host/api/network_context.h"

namespace trellion {

/// The face of a result from which directions are made.
struct ISolvedRoutes : IUnknown {
  static constexpr Guid kIid = "94C2E7B0-3F58-4A1D-8E69-B7D05A21C43F"_guid;

  virtual const SolveNetwork& Network() const = 0;
  virtual const std::vector<SolvedRoute>& Routes() const = 0;
};

/// The result of a route or closest-facility solve, from scheduled routes that have their rows' IDs. It answers
/// `ISolvedRoutes` and `ITraversalResult`.
ComPtr<IAnalysisResult> MakeRouteResult(std::shared_ptr<const SolveNetwork> network, std::vector<SolvedRoute> routes);

}  // namespace trellion
