#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/graph/box_tree.h"
#include "engine/graph/elements.h"

/// The layout of a graph file: a header, then arrays in the order of `ForEachArray`. Each array is its size in bytes,
/// as 64 bits, and its items in the machine's byte order, padded to `kAlignment`.
namespace trellion::engine::format {

inline constexpr std::size_t kAlignment = 8;
inline constexpr std::array<char, 8> kSignature{'T', 'R', 'L', 'G', 'R', 'A', 'P', 'H'};
inline constexpr std::uint32_t kVersion = 1;

constexpr std::size_t PaddingAfter(std::size_t bytes) { return (kAlignment - bytes % kAlignment) % kAlignment; }

struct Header {
  std::array<char, 8> signature = kSignature;
  std::uint32_t version = kVersion;
  std::uint32_t geographic = 0;
  std::uint64_t attribute_count = 0;
  Box extent;
};

struct EdgeOrigin {
  FeatureRef feature;
  double from_position;
  double to_position;
};

struct TurnUse {
  EdgeId edge;
  TurnId turn;

  friend auto operator<=>(const TurnUse&, const TurnUse&) = default;
};

struct Attribute {
  std::span<const char> name;
  AttributeValues values;
};

/// A `first_` array has an entry for each element and one more, and divides the array after it among the elements.
struct Arrays {
  std::span<const Junction> junctions;  ///< In spatial order, so they are the items of `junction_boxes`.
  std::span<const CompactBox> junction_boxes;
  std::span<const JunctionId> junctions_by_feature;
  std::span<const std::uint32_t> first_link;
  std::span<const Link> links;

  std::span<const EdgeOrigin> edges;
  std::span<const JunctionId> arc_tails;
  std::span<const EdgeId> edges_by_feature;
  std::span<const EdgeId> edges_by_place;  ///< The items of `edge_boxes`.
  std::span<const CompactBox> edge_boxes;
  std::span<const std::uint32_t> first_vertex;
  std::span<const Point> vertices;
  std::span<const double> heights;

  std::span<const FeatureRef> turns;
  std::span<const TurnId> turns_by_feature;
  std::span<const std::uint32_t> first_turn_arc;
  std::span<const Arc> turn_arcs;
  std::span<const TurnUse> turn_uses;  ///< Sorted.

  std::vector<Attribute> attributes;

  template <typename Visitor>
  void ForEachArray(const Visitor& visit) {
    const auto each = [&visit](auto&... arrays) { (visit(arrays), ...); };
    each(junctions, junction_boxes, junctions_by_feature, first_link, links);
    each(edges, arc_tails, edges_by_feature, edges_by_place, edge_boxes, first_vertex, vertices, heights);
    each(turns, turns_by_feature, first_turn_arc, turn_arcs, turn_uses);
    for (auto& [name, values] : attributes) each(name, values.arcs, values.junctions, values.turns);
  }

  /// Whether the sizes agree and every stored index lies within its array, so that no query can read outside the file.
  bool IsConsistent() const;
};

}  // namespace trellion::engine::format
