#pragma once

#include <vector>

#include "src/dissolve/run/attribute_check.h"
#include "src/dissolve/run/comparator_list.h"
#include "src/dissolve/run/edge_writer.h"

namespace trellion::dissolve {

/// An edge of a chain, as it was drawn.
struct ChainEdge {
  ComPtr<IRowBuffer> row;
  ComPtr<IGeometry> line;  ///< May be null.
  ObjectId original = 0;
  bool along = true;
  double meters = 0;
  EndJunctions ends;

  /// An edge with several parts is never merged, since the join would have to bridge its gaps.
  bool IsOneLine() const { return line && line->Coordinates().PartCount() == 1; }
};

/// All that decides whether two neighbours merge.
struct MergeRules {
  ComparatorList& comparators;
  AttributeCheck& attributes;
  std::int32_t length_field;
  double coincidence_tolerance;  ///< Ends that are closer count as one place.
};

/// An output edge that grows along its chain. While it has one part, it is that edge unchanged.
class MergedEdge {
 public:
  explicit MergedEdge(ChainEdge first);

  /// Takes the next edge of the chain, or answers S_FALSE.
  HRESULT Extend(const ChainEdge& next, const MergeRules& rules);
  HRESULT WriteTo(EdgeWriter& writer) { return IsMerged() ? WriteMergedEdge(writer) : WriteSingleEdge(writer); }

 private:
  bool IsMerged() const { return parts_.size() > 1; }
  HRESULT WriteSingleEdge(EdgeWriter& writer);
  HRESULT WriteMergedEdge(EdgeWriter& writer);
  bool MeetsTwice(const Shape& other, double tolerance) const;
  void Append(const ChainEdge& edge);
  void MergeGeometries(const Shape& more, bool along);

  ChainEdge first_;  ///< Its row gives way to the merged one.
  Shape line_;
  EndJunctions ends_;
  double meters_ = 0;
  std::vector<EdgePart> parts_;  ///< Placed in meters until the edge is written.
};

}  // namespace trellion::dissolve
