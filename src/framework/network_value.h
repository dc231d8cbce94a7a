#pragma once

#include <cstdint>

#include "host/api/network_dataset.h"
#include "src/framework/tool_base.h"

namespace trellion {

/// Opens the network behind a layer of the map, a layer value or a path. A failure adds an error that names what could
/// not be resolved, when there are `messages`.
HRESULT GetNetworkDatasetFromValue(ToolContext& context, IGPValue* value, IGPMessages* messages,
                                   ComPtr<INetworkDataset>* network);

/// The data element of a tool's network parameter. A failure marks the parameter with the reason.
HRESULT DecodeNetworkParameter(ToolContext& context, const GPParameters& parameters, std::int32_t index,
                               IGPMessages& messages, ComPtr<IDENetworkDataset>* network);

}  // namespace trellion
