#include "src/dissolve/run/merged_edge.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace trellion::dissolve {

MergedEdge::MergedEdge(ChainEdge first) : first_(std::move(first)) {
  ends_.first = first_.along ? first_.ends.first : first_.ends.last;
  Append(first_);
}

HRESULT MergedEdge::Extend(const ChainEdge& next, ComparatorList& comparators, double tolerance) {
  if (!first_.IsOneLine() || !next.IsOneLine()) return S_FALSE;
  if (!IsMerged()) RETURN_IF_FAILED(comparators.StartMergedEdge());
  if (!comparators.AllAccept({*first_.row, IsMerged() || first_.along, meters_},
                             {*next.row, next.along, next.meters}) ||
      MeetsTwice(next.line->Coordinates(), tolerance)) {
    return S_FALSE;
  }
  Append(next);
  return comparators.WriteDissolvedValues(*first_.row);
}

HRESULT MergedEdge::WriteTo(EdgeWriter& writer) {
  if (!IsMerged()) {
    parts_.front().place = {first_.original};
    return writer.Write(*first_.row, first_.ends, parts_);
  }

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
      if (std::hypot(end.x - own_end.x, end.y - own_end.y) < tolerance) ++meetings;
    }
  }
  return meetings > 1;
}

void MergedEdge::Append(const ChainEdge& edge) {
  const double start = std::exchange(meters_, meters_ + edge.meters);
  const Placement place{
      .original = edge.original, .from = edge.along ? start : meters_, .to = edge.along ? meters_ : start};
  parts_.push_back({place, std::exchange(ends_.last, edge.along ? edge.ends.last : edge.ends.first)});
  if (!edge.IsOneLine()) return;

  const Shape& more = edge.line->Coordinates();
  if (line_.IsEmpty()) {
    line_ = edge.along ? more : Reversed(more);
  } else if (edge.along) {
    line_.points.insert(line_.points.end(), std::next(more.points.begin()), more.points.end());
  } else {
    line_.points.insert(line_.points.end(), std::next(more.points.rbegin()), more.points.rend());
  }
}

}  // namespace trellion::dissolve
