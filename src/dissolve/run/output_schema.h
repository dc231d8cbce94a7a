#pragma once

#include <vector>

#include "src/dissolve/run/input_network.h"

namespace trellion::dissolve {

/// What becomes of the rows of a table that goes with the network.
enum class Treatment {
  Copy,            ///< They stay as they are, under their own object IDs.
  RemapTurns,      ///< They name several edges, each with a position.
  RemapStretches,  ///< They name stretches of edges.
  HistoricalTraffic,
  LiveTraffic,
};

struct CarriedTable {
  ComPtr<ITable> input;
  ComPtr<ITable> output;
  Treatment treatment;
};

/// All that a run writes, except the network itself.
struct OutputSchema {
  ComPtr<IFeatureDataset> home;
  ComPtr<IFeatureClass> edges;
  ComPtr<IFeatureClass> overrides;
  ComPtr<ITable> change_log;
  std::vector<CarriedTable> carried;
};

/// Creates the feature dataset and every class and table, with their indexes and without rows.
HRESULT CreateOutputSchema(const InputNetwork& input, const FieldDefs& dissolved_fields, IWorkspace& workspace,
                           IGPMessages& messages, OutputSchema* schema);

}  // namespace trellion::dissolve
