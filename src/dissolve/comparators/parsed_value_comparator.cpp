/*
 * Judges whether two walked edges may be joined when their values come from two parallel lists,
 * where entries at the same position are each other's counterpart. Each value is looked up in both
 * lists, and unless both edges are found somewhere, the decision falls to MergeEqual. The edges
 * agree when the list each value sits in fits the way its edge is walked.
 */
#include "src/dissolve/comparators/parsed_value_comparator.h"

#include <algorithm>
#include <optional>

namespace trellion {
namespace {

using Position = std::optional<std::int32_t>;

Position PositionIn(const ComPtr<IStringArray>& list, const Variant& value) {
  if (!list || !value.IsText()) return std::nullopt;
  const StringArray& items = list->Items();
  const auto found = std::ranges::find(items, value.Text());
  return found == items.end() ? Position() : static_cast<std::int32_t>(found - items.begin());
}

Variant ItemOr(const ComPtr<IStringArray>& list, std::int32_t position, const Variant& otherwise) {
  return list && position < list->Count() ? list->At(position) : otherwise;
}

}  // namespace

bool DirectedParsedValueComparator::Merge(const dissolve::WalkedEdge& a, const dissolve::WalkedEdge& b) {
  const Position a_first = PositionIn(first_, a.forward);
  const Position a_second = PositionIn(second_, a.forward);
  const Position b_first = PositionIn(first_, b.forward);
  const Position b_second = PositionIn(second_, b.forward);
  if (!(a_first || a_second) || !(b_first || b_second)) return MergeEqual(a, b);

  // With first {"FT"} and second {"TF"}, "FT" walked along and "TF" walked against point the same
  // way, since a_first and b_second are set. "FT" on both would be refused there.
  const bool same_way = a.along == b.along ? (a_first && b_first) || (a_second && b_second)
                                           : (a_first && b_second) || (a_second && b_first);
  if (!same_way) return false;
  if (a.along) return Accept(a.forward);
  // An edge walked against its direction hands on the counterpart: "FT" at position 0 of the first
  // list becomes "TF". If the other list is shorter, the value stays as it is.
  return Accept(a_first ? ItemOr(second_, *a_first, a.forward) : ItemOr(first_, a_second.value_or(0), a.forward));
}

}  // namespace trellion
