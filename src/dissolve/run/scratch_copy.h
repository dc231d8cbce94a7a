#pragma once

#include <optional>
#include <vector>

#include "platform/cancel.h"
#include "src/containers/chunked_array.h"
#include "src/dissolve/chains/scratch_network.h"
#include "src/dissolve/run/input_network.h"
#include "src/framework/edit_guards.h"

namespace trellion::dissolve {

/// The input's edges, reduced to the dissolved fields, and the junctions at which chains must end, in a workspace that
/// goes with this object. The edges are numbered from 1 without gaps.
class ScratchCopy {
 public:
  HRESULT CopyEdgesToScratch(const InputNetwork& input, const FieldDefs& dissolved_fields,
                             const std::vector<ObjectId>& undissolvable_junctions, ITrackCancel* cancel);

  const ScratchSources& Sources() const { return sources_; }
  ObjectId HighestId() const { return static_cast<ObjectId>(input_ids_.Count()); }
  /// `scratch_id` must be that of a copied edge.
  ObjectId LookupInputOID(ObjectId scratch_id) const { return input_ids_[static_cast<std::uint32_t>(scratch_id - 1)]; }

 private:
  HRESULT CopyJunctions(IFeatureDataset& home, IFeatureClass& source, const String& name, const QueryFilter& filter);
  HRESULT CopyEdges(IFeatureClass& source, ITrackCancel* cancel);

  /// Never committed: it spares each read a file lock, and each write a wait for the disk.
  std::optional<WorkspaceTransactionScope> transaction_;
  ScratchSources sources_;
  ChunkedArray<ObjectId> input_ids_;
};

}  // namespace trellion::dissolve
