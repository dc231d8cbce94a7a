/*
 * Applies the summation rule to walked edges, once for a single cost and twice for a cost in each
 * direction. Text fields are not added up but must pass MergeEqual.
 */
#include "src/dissolve/comparators/summation_comparators.h"

namespace trellion {

using dissolve::WalkedEdge;

bool UndirectedSummationComparator::Merge(const WalkedEdge& a, const WalkedEdge& b) {
  if (type_ == FieldType::Text) return MergeEqual(a, b);
  const auto sum = rule_.Merge({a.forward, a.length}, {b.forward, b.length}, forward_deviation_);
  return sum && Accept(*sum);
}

bool DirectedSummationComparator::Merge(const WalkedEdge& a, const WalkedEdge& b) {
  if (type_ == FieldType::Text) return MergeEqual(a, b);
  const auto forward = rule_.Merge({a.forward, a.length}, {b.forward, b.length}, forward_deviation_);

  // The way back meets B first, unless the way there is marked.
  const bool marked = rule_.IsMarker(a.forward) || rule_.IsMarker(b.forward);
  const WalkedEdge& first = marked ? a : b;
  const WalkedEdge& second = marked ? b : a;
  // This runs even if the forward values were refused, so both running deviations take in the
  // pair. Nothing is accepted until both directions have a value.
  const auto backward =
      rule_.Merge({first.backward, first.length}, {second.backward, second.length}, backward_deviation_);
  return forward && backward && Accept(*forward, *backward);
}

}  // namespace trellion
