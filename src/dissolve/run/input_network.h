#pragma once

#include <vector>

#include "host/api/gp_messages.h"
#include "host/api/network_dataset.h"
#include "host/api/workspaces.h"

namespace trellion::dissolve {

/// The network that is being dissolved, with its classes open.
struct InputNetwork {
  ComPtr<INetworkDataset> network;
  ComPtr<INetworkQuery> elements;
  NetworkSource edge_source;
  ComPtr<IFeatureClass> edges;
  ComPtr<IFeatureClass> system_junctions;
  std::vector<ComPtr<IFeatureClass>> junction_classes;
  std::vector<ComPtr<IFeatureClass>> turn_classes;
  /// The field of the main street name, by which chains are traced; empty when there is none.
  String name_field;
};

/// Opens the classes, and adds an error when the network cannot be dissolved into `output`.
HRESULT CheckInputNetwork(INetworkDataset& network, IWorkspace& output, IGPMessages& messages, InputNetwork* input);

HRESULT CheckOutputWorkspace(const InputNetwork& input, IWorkspace& output, IGPMessages& messages);

}  // namespace trellion::dissolve
