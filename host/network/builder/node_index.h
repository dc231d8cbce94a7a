#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/graph/elements.h"

namespace trellion {

/// The level of a vertex whose elevation is null or not given. It matches only itself.
inline constexpr double kNoLevel = std::numeric_limits<double>::quiet_NaN();

/// What two vertices must have in common to connect.
struct Place {
  engine::Point point;
  double level = kNoLevel;
  std::int32_t group = 1;
};

/// A place where something may connect.
struct Node {
  Place place;
  std::optional<engine::JunctionId> junction = {};
  bool is_cut = false;     ///< Whether the lines that have a vertex here end an edge here.
  bool overrides = false;  ///< Whether it takes vertices on any terms; see `NodeIndex::Find`.
};

/// Finds the node at a place, give or take a tolerance: a hash table over the cells of a fine grid.
class NodeIndex {
 public:
  NodeIndex(std::size_t most_nodes, double tolerance);

  /// A node that overrides also matches when either level is `kNoLevel`. Null when there is none.
  Node* Find(const Place& place);
  /// Nodes never move.
  Node& Add(const Place& place);

 private:
  double CellOf(double coordinate) const;
  std::size_t FirstSlot(double cell_x, double cell_y) const;
  std::size_t NextSlot(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
  Node* FindInCell(double cell_x, double cell_y, const Place& place);

  double tolerance_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> slots_;  ///< One more than the position of a node; 0 when free.
};

bool Coincide(engine::Point a, engine::Point b, double tolerance);
bool SameLevel(double a, double b);

}  // namespace trellion
