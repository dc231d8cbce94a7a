#pragma once

#include "host/api/bitmap.h"
#include "src/dissolve/chains/chain_file.h"
#include "src/dissolve/chains/scratch_network.h"

namespace trellion::dissolve {

inline constexpr ElementId kNoJunction = -1;

/// The junctions at a line's first and last vertex.
struct EndJunctions {
  ElementId first = kNoJunction;
  ElementId last = kNoJunction;
};

/// The scratch network of one run, its chains, and the junctions that become override points.
class DissolveNetworkEngine {
 public:
  HRESULT Prepare(const ScratchSources& sources);
  /// E_UNEXPECTED before `Prepare`, as are the queries below.
  HRESULT BuildChains(ObjectId highest_id);

  ChainFile& Chains() { return chains_; }
  LW::Bitmap& MarkedJunctions() { return marked_junctions_; }

  /// A feature without length has no junctions.
  HRESULT QueryElementInfo(ObjectId feature, EndJunctions* ends) const;
  /// Adds a point for each marked junction.
  HRESULT WriteMarkedElements(IFeatureClass& points) const;

 private:
  ComPtr<INetworkDataset> network_;
  ComPtr<INetworkQuery> elements_;
  std::int32_t edge_source_ = 0;
  ChainFile chains_;
  LW::Bitmap marked_junctions_;
};

}  // namespace trellion::dissolve
