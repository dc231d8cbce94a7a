#pragma once

#include <span>
#include <vector>

#include "engine/graph/spatial_queries.h"

namespace trellion::engine {

struct LineMatch {
  /// Travel along an arc between two shares of it, counted in the direction of travel.
  struct Run {
    Arc arc{};
    double from = 0;
    double to = 1;
  };

  enum class Problem { None, OffTheNetwork, NotConnected };

  std::vector<Run> runs;  ///< Each leads into the next.
  Problem problem = Problem::None;
  std::size_t vertex = 0;  ///< Where the problem lies.
};

/// The shortest chain of edges that passes the vertices of a line in order. A vertex stands for the nearest edges,
/// which must be within `radius`. The line may cut corners, and pass over a few edges without a vertex on them.
LineMatch MatchLine(const Graph& graph, const SpatialQueries& queries, std::span<const Point> line, double radius);

}  // namespace trellion::engine
