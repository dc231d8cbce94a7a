/*
 * Grows one output edge along a chain and writes it out. Extend asks the comparators, the geometry
 * and the attributes in turn, and on agreement swaps in a merged row and appends the part.
 * Positions are kept in meters while the edge grows, because its total length is known only when
 * it is written.
 */
#include "src/dissolve/run/merged_edge.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "src/dissolve/rows/temp_row_buffer.h"

namespace trellion::dissolve {
namespace {

bool PointsCoincide(const Coordinate& p, const Coordinate& q, double tolerance) {
  return std::hypot(p.x - q.x, p.y - q.y) < tolerance;
}

/// For the pair that the comparators have just accepted. The shape is left out until the edge is written.
HRESULT MergeRows(const IRowBuffer& a, const IRowBuffer& b, const MergeRules& rules, ComPtr<IRowBuffer>* merged) {
  const auto row = MakeObject<TempRowBuffer>();
  RETURN_IF_FAILED(row->InitializeFields(&a.Fields()));
  RETURN_IF_FAILED(rules.comparators.WriteDissolvedValues(*row));
  if (const std::int32_t length = rules.length_field; length != kNoField)
    RETURN_IF_FAILED(row->SetValue(length, a.Number(length).value_or(0) + b.Number(length).value_or(0)));
  return Return(merged, row);
}

}  // namespace

MergedEdge::MergedEdge(ChainEdge first) : first_(std::move(first)) {
  ends_.first = first_.along ? first_.ends.first : first_.ends.last;
  Append(first_);
}

HRESULT MergedEdge::Extend(const ChainEdge& next, const MergeRules& rules) {
  // S_FALSE, here and below, leaves the row, line and parts as they were, so the caller can write
  // this edge and start another with `next`.
  if (!first_.IsOneLine() || !next.IsOneLine()) return S_FALSE;
  if (!IsMerged()) RETURN_IF_FAILED(rules.comparators.StartMergedEdge());
  // Once merged, the line runs in the chain's direction, whichever way the first edge was drawn.
  const ComparedEdge a{*first_.row, IsMerged() || first_.along, meters_};
  const ComparedEdge b{*next.row, next.along, next.meters};
  if (!rules.comparators.CanDissolvePair(a, b) || MeetsTwice(next.line->Coordinates(), rules.coincidence_tolerance))
    return S_FALSE;

  ComPtr<IRowBuffer> merged;
  // This must directly follow CanDissolvePair, as the comparators hand out the values of the pair
  // they accepted last.
  RETURN_IF_FAILED(MergeRows(a.row, b.row, rules, &merged));
  if (!rules.attributes.Allows(a, b, *merged)) return S_FALSE;
  // `a` refers to the old row, so the row is replaced only after the last use of `a`.
  first_.row = std::move(merged);
  Append(next);
  return S_OK;
}

HRESULT MergedEdge::WriteSingleEdge(EdgeWriter& writer) {
  // An unmerged edge keeps its own shape and direction. Its place becomes 0 to 1, even where
  // Append had stored 20 to 0 for an edge of 20 meters drawn against the chain.
  parts_.front().place = {first_.original};
  return writer.Write(*first_.row, first_.ends, parts_);
}

HRESULT MergedEdge::WriteMergedEdge(EdgeWriter& writer) {
  for (EdgePart& part : parts_) {
    part.place.from /= meters_;
    part.place.to /= meters_;
  }
  RETURN_IF_FAILED(first_.row->SetShape(std::move(line_)));
  return writer.Write(*first_.row, ends_, parts_);
}

/// Merging such a pair would make a loop.
bool MergedEdge::MeetsTwice(const Shape& other, double tolerance) const {
  int meetings = 0;
  for (const Coordinate& own_end : {line_.points.front(), line_.points.back()}) {
    for (const Coordinate& end : {other.points.front(), other.points.back()}) {
      if (PointsCoincide(end, own_end, tolerance)) ++meetings;
    }
  }
  // Neighbours share one place, which is one meeting. Two edges that together close a ring share
  // both ends, which makes two.
  return meetings > 1;
}

void MergedEdge::Append(const ChainEdge& edge) {
  // With 30 meters so far, an edge of 20 drawn against the chain goes from 50 to 30. If nothing
  // follows, dividing by 50 gives 1 and 0.6, and from > to marks it as reversed.
  const double start = std::exchange(meters_, meters_ + edge.meters);
  const Placement place{
      .original = edge.original, .from = edge.along ? start : meters_, .to = edge.along ? meters_ : start};
  parts_.push_back({place, std::exchange(ends_.last, edge.along ? edge.ends.last : edge.ends.first)});
  if (edge.IsOneLine()) MergeGeometries(edge.line->Coordinates(), edge.along);
}

void MergedEdge::MergeGeometries(const Shape& more, bool along) {
  if (line_.IsEmpty()) {
    line_ = along ? more : Reversed(more);
  } else if (along) {
    // The first vertex is skipped because the line already ends there: two lines of two points
    // each join into one of three.
    line_.points.insert(line_.points.end(), std::next(more.points.begin()), more.points.end());
  } else {
    line_.points.insert(line_.points.end(), std::next(more.points.rbegin()), more.points.rend());
  }
}

}  // namespace trellion::dissolve
