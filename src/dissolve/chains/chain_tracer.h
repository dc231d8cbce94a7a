#pragma once

#include <optional>
#include <vector>

#include "host/api/bitmap.h"
#include "host/api/network_dataset.h"
#include "src/dissolve/chains/chain_file.h"
#include "src/dissolve/chains/overpass_log.h"

namespace trellion::dissolve {

/// Cuts the features of a scratch network into chains.
///
/// A chain passes from one feature to the next at a system junction where exactly two feature ends agree in name, and
/// where all that meets is feature ends on one level. If other streets end there too, the junction is marked.
class ChainTracer {
 public:
  ChainTracer(INetworkQuery& network, std::int32_t system_junction_source, LW::Bitmap& marked_junctions);

  /// Writes each feature, from 1 to `highest_id`, in exactly one chain.
  HRESULT WriteChains(ObjectId highest_id, ChainFile& file);

 private:
  /// Edges in the order and the direction in which a walk took them.
  using Walk = std::vector<EdgeElement>;
  struct Reached;
  struct Meeting;

  HRESULT TraceChain(const EdgeElement& start, Chain* chain);
  HRESULT ExtendChain(EdgeElement edge, Reached& reached, Walk& walk, bool* closed);
  HRESULT FindContinuation(const EdgeElement& arriving, Meeting* meeting);
  HRESULT CompareEnd(const EdgeElement& arriving, const EdgeElement& leaving, Meeting& meeting);
  void DropLastFeature(Walk& walk);

  INetworkQuery& network_;
  std::int32_t system_junction_source_;
  LW::Bitmap& marked_junctions_;
  LW::Bitmap visited_edges_;
  LW::Bitmap used_features_;
  LW::Bitmap isolated_features_;  ///< Those that meet one junction three times or more.
  OverpassLog overpasses_;
  std::vector<EdgeElement> adjacent_;
};

}  // namespace trellion::dissolve
