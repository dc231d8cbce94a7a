#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "engine/graph/box_tree.h"
#include "engine/graph/graph.h"

namespace trellion::engine {

/// A side of an edge, looking in its digitized direction.
enum class Side { Right, Left };

/// Distances are in metres in a geographic graph, otherwise in the unit of the coordinates.
struct Probe {
  Point point;
  double radius = std::numeric_limits<double>::infinity();
  /// When given, and the graph has Z, the difference in height counts towards the distance.
  std::optional<double> z = std::nullopt;
};

struct EdgeHit {
  EdgeId edge{};
  double fraction = 0;  ///< Exactly 0 or 1 when an end of the edge is nearest.
  Vertex point;
  double distance = 0;
  Side side = Side::Right;  ///< Where the probe lies; right when it is on the edge.
};

struct JunctionHit {
  JunctionId junction{};
  double distance = 0;
};

/// Finds elements by place. It is cheap to make, must not outlive the graph, and may be shared by threads.
class SpatialQueries {
 public:
  explicit SpatialQueries(const Graph& graph);

  /// The nearest accepted element within the radius; of equally near ones, that with the lowest identifier. `accept` is
  /// asked only about elements that would be the best so far, and may be empty.
  std::optional<EdgeHit> NearestEdge(const Probe& probe, const std::function<bool(const EdgeHit&)>& accept = {}) const;
  std::optional<JunctionHit> NearestJunction(const Probe& probe,
                                             const std::function<bool(JunctionId)>& accept = {}) const;

  /// The point of one edge that is nearest to the probe, whatever its radius.
  EdgeHit Project(const Probe& probe, EdgeId edge) const;

  /// The edges whose bounding boxes meet `box`, and the junctions in it, in ascending order.
  std::vector<EdgeId> EdgesIn(const Box& box) const;
  std::vector<JunctionId> JunctionsIn(const Box& box) const;

 private:
  const Graph& graph_;
  BoxTree edges_;
  BoxTree junctions_;
};

}  // namespace trellion::engine
