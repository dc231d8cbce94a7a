/*
 * Decides whether the arrays of a graph file fit together. Small scans each test one kind of rule:
 * that ids lie in range, that an array of first places divides another, or that an optional column
 * has its full size. `IsConsistent` applies them to junctions, edges, turns and attributes, and
 * answers yes or no without telling which array failed.
 */
#include "engine/graph/graph_format.h"

#include <algorithm>

namespace trellion::engine::format {
namespace {

// The scans have no early exit, which lets the compiler vectorize them.
template <typename Item, typename Test>
bool All(std::span<const Item> items, const Test& test) {
  unsigned faults = 0;
  for (const Item& item : items) faults |= test(item) ? 0U : 1U;
  return faults == 0;
}

template <typename Id>
bool Refers(std::span<const Id> ids, std::size_t size, std::size_t element_count) {
  return ids.size() == size && All(ids, [element_count](Id id) { return Index(id) < element_count; });
}

/// Whether `firsts` divides `item_count` items among `owner_count` owners, giving each at least `least`.
bool Divides(std::span<const std::uint32_t> firsts, std::size_t owner_count, std::size_t item_count, unsigned least) {
  // The size is tested first because front and back need an element. With `least` 2, {0, 2, 5}
  // divides five items between two owners, while {0, 1, 5} fails since 1 < 0 + 2.
  if (firsts.size() != owner_count + 1 || firsts.front() != 0 || firsts.back() != item_count) return false;
  unsigned faults = 0;
  // The sum is taken in 64 bits. In 32 bits 4294967295 + 2 would wrap to 1, and a smaller entry
  // after it would pass.
  for (std::size_t i = 0; i < owner_count; ++i) faults |= firsts[i + 1] < std::uint64_t{firsts[i]} + least ? 1U : 0U;
  return faults == 0;
}

bool IsColumn(std::span<const double> values, std::size_t size) { return values.empty() || values.size() == size; }

}  // namespace

bool Arrays::IsConsistent() const {
  const std::size_t junction_count = junctions.size();
  const std::size_t edge_count = edges.size();
  const std::size_t arc_count = 2 * edge_count;
  const std::size_t turn_count = turns.size();

  const bool junctions_hold =
      junction_boxes.size() == BoxTree::PackedSize(junction_count) &&
      Refers(junctions_by_feature, junction_count, junction_count) &&
      Divides(first_link, junction_count, arc_count, 0) && links.size() == arc_count &&
      All(links, [=](Link link) { return Index(link.arc) < arc_count && Index(link.head) < junction_count; });
  const bool edges_hold =
      Refers(arc_tails, arc_count, junction_count) && Refers(edges_by_feature, edge_count, edge_count) &&
      Refers(edges_by_place, edge_count, edge_count) && edge_boxes.size() == BoxTree::PackedSize(edge_count) &&
      Divides(first_vertex, edge_count, vertices.size(), 2) && IsColumn(heights, vertices.size());
  // `turn_uses` has no size to match, since a turn that takes an edge twice is listed there once.
  const bool turns_hold =
      Refers(turns_by_feature, turn_count, turn_count) && Divides(first_turn_arc, turn_count, turn_arcs.size(), 2) &&
      Refers(turn_arcs, turn_arcs.size(), arc_count) &&
      All(turn_uses, [=](TurnUse use) { return Index(use.edge) < edge_count && Index(use.turn) < turn_count; });
  return junctions_hold && edges_hold && turns_hold && std::ranges::all_of(attributes, [=](const Attribute& attribute) {
           return IsColumn(attribute.values.arcs, arc_count) && IsColumn(attribute.values.junctions, junction_count) &&
                  IsColumn(attribute.values.turns, turn_count);
         });
}

}  // namespace trellion::engine::format
