#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graph/elements.h"
#include "engine/graph/graph_format.h"

namespace trellion::engine {

/// A built network, mapped from its file. It never changes, so threads may share it. Identifiers passed to it must be
/// below the matching count. See edge_shape.h for shapes and spatial_queries.h for searches by place.
class Graph {
 public:
  /// Maps the file and checks its structure; no later query can fail. Throws `GraphError`.
  static std::shared_ptr<const Graph> Open(const std::string& path);

  std::size_t JunctionCount() const { return arrays_.junctions.size(); }
  std::size_t EdgeCount() const { return arrays_.edges.size(); }
  std::size_t ArcCount() const { return arrays_.links.size(); }
  std::size_t TurnCount() const { return arrays_.turns.size(); }
  bool IsGeographic() const { return header_.geographic != 0; }
  bool HasZ() const { return !arrays_.heights.empty(); }
  const Box& Extent() const { return header_.extent; }

  const Junction& JunctionAt(JunctionId junction) const { return arrays_.junctions[Index(junction)]; }
  Edge EdgeAt(EdgeId edge) const;
  JunctionId Tail(Arc arc) const { return arrays_.arc_tails[Index(arc)]; }
  JunctionId Head(Arc arc) const { return Tail(Reverse(arc)); }

  /// The forward star: one link for each edge end at the junction, restricted or not, in the order of their arcs.
  std::span<const Link> LinksFrom(JunctionId junction) const {
    return Share(arrays_.links, arrays_.first_link, Index(junction));
  }
  /// All forward stars, junction after junction, for tables that run parallel to them.
  std::span<const Link> Links() const { return arrays_.links; }
  std::size_t FirstLink(JunctionId junction) const { return arrays_.first_link[Index(junction)]; }

  /// Two or more, in the digitized direction.
  std::span<const Point> Vertices(EdgeId edge) const {
    return Share(arrays_.vertices, arrays_.first_vertex, Index(edge));
  }
  /// One for each vertex, or none in a graph without Z.
  std::span<const double> Heights(EdgeId edge) const {
    return HasZ() ? Share(arrays_.heights, arrays_.first_vertex, Index(edge)) : arrays_.heights;
  }

  FeatureRef TurnFeature(TurnId turn) const { return arrays_.turns[Index(turn)]; }
  std::span<const Arc> TurnArcs(TurnId turn) const {
    return Share(arrays_.turn_arcs, arrays_.first_turn_arc, Index(turn));
  }
  /// The turns that use the edge, in either direction and at any place.
  std::vector<TurnId> TurnsUsing(EdgeId edge) const;
  /// The turns that pass from their first edge to their second at the junction.
  std::vector<TurnId> TurnsAt(JunctionId junction) const;

  /// The edges made from a feature, in order along it.
  std::span<const EdgeId> EdgesOf(FeatureRef feature) const;
  /// The edge that covers `position` along a feature, or else comes nearest to it; the earlier where two meet.
  std::optional<EdgeId> FindEdge(FeatureRef feature, double position) const;
  std::optional<JunctionId> FindJunction(FeatureRef feature) const;
  std::optional<TurnId> FindTurn(FeatureRef feature) const;

  std::size_t AttributeCount() const { return arrays_.attributes.size(); }
  std::string_view AttributeName(std::size_t attribute) const;
  const AttributeValues& Attribute(std::size_t attribute) const { return arrays_.attributes[attribute].values; }
  /// By the exact name it was written with.
  std::optional<std::size_t> FindAttribute(std::string_view name) const;

 private:
  friend class SpatialQueries;

  explicit Graph(const std::string& path);

  template <typename Item>
  static std::span<const Item> Share(std::span<const Item> items, std::span<const std::uint32_t> firsts,
                                     std::size_t owner) {
    return items.subspan(firsts[owner], firsts[owner + 1] - firsts[owner]);
  }

  std::shared_ptr<const std::byte> mapping_;
  format::Header header_;
  format::Arrays arrays_;
};

}  // namespace trellion::engine
