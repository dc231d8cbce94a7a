#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/graph/graph_writer.h"
#include "host/api/network_definition.h"
#include "host/api/turn_description.h"
#include "host/network/builder/build_log.h"

namespace trellion {

/// Finds the arcs that the edge fields of turn features name.
class TurnResolver {
 public:
  /// `edges` must be sorted by feature, and then by position.
  TurnResolver(const NetworkDefinition& definition, std::span<const engine::Edge> edges, BuildLog& log)
      : definition_(definition), edges_(edges), log_(log) {}

  /// Nothing, and a line in the log, for a turn that does not lie on the network.
  std::optional<engine::TurnData> Resolve(engine::FeatureRef feature, const TurnEdges& turn) const;

 private:
  using Edges = std::span<const engine::Edge>;

  Edges EdgesOf(const TurnEdge& reference) const;
  engine::EdgeId IdOf(const engine::Edge& edge) const { return static_cast<engine::EdgeId>(&edge - edges_.data()); }
  engine::JunctionId Head(engine::Arc arc) const;
  std::optional<engine::Arc> ArcLeaving(engine::JunctionId junction, Edges edges, double position) const;
  std::optional<engine::Arc> NextInFeature(engine::Arc arc) const;
  bool Extend(std::vector<engine::Arc>& arcs, Edges edges, double position) const;

  const NetworkDefinition& definition_;
  Edges edges_;
  BuildLog& log_;
};

}  // namespace trellion
