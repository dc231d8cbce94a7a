#pragma once

#include "src/dissolve/run/comparator_list.h"
#include "src/dissolve/run/edge_writer.h"
#include "src/dissolve/run/output_schema.h"
#include "src/dissolve/run/run_progress.h"

namespace trellion::dissolve {

/// The phases of one dissolve. After a failure it is for the caller's transaction to remove what they wrote.
class DissolveRun {
 public:
  DissolveRun(IWorkspace& workspace, IGPMessages& messages, ITrackCancel* cancel)
      : workspace_(workspace), messages_(messages), cancel_(cancel) {}

  HRESULT Execute(INetworkDataset& network, IArray& comparators);

 private:
  HRESULT BuildFieldSets();
  HRESULT DissolveEdges(RunProgress& progress);
  HRESULT CreateOverridePoints(const DissolveNetworkEngine& engine, EdgeWriter& writer);
  HRESULT CopyUnchangedTables();
  HRESULT CreateOutputNetworkDataset();

  IWorkspace& workspace_;
  IGPMessages& messages_;
  ITrackCancel* cancel_;

  ComparatorList comparators_;
  InputNetwork input_;
  FieldDefs dissolved_fields_;
  OutputSchema output_;
  ObjectId highest_input_edge_ = 0;
};

}  // namespace trellion::dissolve
