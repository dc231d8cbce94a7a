#pragma once

#include <span>

#include "src/dissolve/rows/row_value_table.h"
#include "src/dissolve/run/merged_edge.h"
#include "src/dissolve/run/run_progress.h"
#include "src/dissolve/run/scratch_copy.h"

namespace trellion::dissolve {

/// Walks every chain, and writes each run of edges that may merge as one output edge.
class ChainDissolver {
 public:
  /// A chain that holds one of `undissolvable_edges`, which are IDs of the input, is copied edge for edge.
  ChainDissolver(const ScratchCopy& scratch, DissolveNetworkEngine& engine, const LW::Bitmap& undissolvable_edges,
                 ComparatorList& comparators, AttributeCheck& attributes, EdgeWriter& writer);

  HRESULT DissolveChains(RunProgress& progress);

 private:
  HRESULT LoadChainRows(std::span<const Chain> chains);
  HRESULT DissolveChain(const Chain& chain);
  HRESULT ReadEdge(ChainLink link, ChainEdge* edge);

  const ScratchCopy& scratch_;
  DissolveNetworkEngine& engine_;
  const LW::Bitmap& undissolvable_edges_;
  EdgeWriter& writer_;
  RowValueTable rows_;
  ComPtr<ISpatialReference> reference_;
  MergeRules rules_;
};

}  // namespace trellion::dissolve
