#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/search/packed_path.h"
#include "host/analysis/solvers/solved_route.h"
#include "host/api/network_context.h"

namespace trellion {

/// Scheduled routes that have their rows' IDs, with their paths packed, as a closest-facility solve can keep a million.
class PackedRoutes {
 public:
  PackedRoutes() = default;
  explicit PackedRoutes(std::vector<SolvedRoute> routes);

  void Add(SolvedRoute route);

  std::size_t Count() const { return outlines_.size(); }
  /// A route without its paths.
  const SolvedRoute& Outline(std::size_t index) const { return outlines_[index]; }
  /// A route whole again.
  SolvedRoute Route(std::size_t index) const;

 private:
  std::vector<SolvedRoute> outlines_;
  std::vector<std::size_t> first_path_;  ///< Of each route, in `paths_`.
  std::vector<engine::PackedPath> paths_;
};

/// The face of a result from which directions are made.
struct ISolvedRoutes : IUnknown {
  static constexpr Guid kIid = "94C2E7B0-3F58-4A1D-8E69-B7D05A21C43F"_guid;

  virtual const SolveNetwork& Network() const = 0;
  virtual const PackedRoutes& Routes() const = 0;
};

/// The result of a route or closest-facility solve. It answers `ISolvedRoutes` and `ITraversalResult`.
ComPtr<IAnalysisResult> MakeRouteResult(std::shared_ptr<const SolveNetwork> network, PackedRoutes routes);

}  // namespace trellion
