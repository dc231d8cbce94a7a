#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graph/elements.h"

namespace trellion::engine {

struct TurnData {
  FeatureRef feature;
  /// Two or more arcs, each starting where the one before it ends.
  std::vector<Arc> arcs;
};

/// A column is either empty, which stands for zeros and takes no room, or has a value for every element.
struct AttributeData {
  std::string name;
  std::vector<double> arcs;  ///< Indexed by `Arc`: two values for each edge.
  std::vector<double> junctions;
  std::vector<double> turns;
};

/// A network as plain arrays. Elements refer to each other by their places in these arrays.
struct GraphData {
  bool geographic = false;
  std::vector<Junction> junctions;
  std::vector<Edge> edges;
  /// Edge e has the vertices from `first_vertex[e]` up to `first_vertex[e + 1]`: two or more, both ends included.
  std::vector<std::uint32_t> first_vertex{0};
  std::vector<Point> vertices;
  std::vector<double> heights;  ///< One for each vertex, or empty in a network without Z.
  std::vector<TurnData> turns;
  std::vector<AttributeData> attributes;
};

/// Writes the graph file beside `path` and renames it, so a failure leaves the old file, and a graph that is open stays
/// valid. Edges, turns and attributes keep their numbers. Junctions are renumbered so that neighbours on the ground are
/// neighbours in memory; find them again by their features.
///
/// Throws `GraphError` when the data is inconsistent or the file cannot be written.
void WriteGraph(const GraphData& data, const std::string& path);

}  // namespace trellion::engine
