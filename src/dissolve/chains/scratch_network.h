#pragma once

#include "host/api/network_dataset.h"

namespace trellion::dissolve {

/// The classes of a scratch network, all in one feature dataset, and the fields of its edges. An empty name means none.
struct ScratchSources {
  ComPtr<IFeatureClass> edges;
  StringArray junction_classes;
  String from_elevation_field;
  String to_elevation_field;
  String merge_field;
};

/// The IDs of a scratch network's attributes. The elevations are those at which travel along an edge starts and ends.
enum ScratchAttribute : std::int32_t { kFromZElevation, kToZElevation, kMerge };

/// Makes and builds a network in which lines meet at every vertex that they share, whatever their levels. It thereby
/// shows all that an override junction at such a place would join.
HRESULT BuildScratchNetwork(const ScratchSources& sources, ComPtr<INetworkDataset>* network);

}  // namespace trellion::dissolve
