#pragma once

#include <cstdint>

#include "host/api/gp_messages.h"
#include "host/api/gp_parameters.h"
#include "host/api/network_definition.h"
#include "host/api/tables.h"
#include "host/api/travel_mode.h"
#include "host/api/workspaces.h"

// Small checks and look-ups of names, travel modes and locations that tools share.
namespace trellion {

/// Whether the trimmed text is empty, starts with one of `invalid_first`, or has one of `invalid_later` after that.
bool IsInvalidName(StringView text, StringView invalid_first, StringView invalid_later);

/// E_FAIL when the network has no travel mode of that name, in any letter case.
HRESULT FindTravelModeByName(IDENetworkDataset* network, StringView name, ComPtr<ITravelMode>* mode);

/// What a message calls a parameter: its display name. Empty when there is no such parameter.
String GetItemName(const GPParameters& parameters, std::int32_t index);

/// A dataset's name without the database and owner that may precede it, as in "maps.ann.Streets".
String GetUnqualifiedName(const IWorkspace& workspace, StringView name);

/// Warns where the Z coordinates of locations and those of the network do not go together. `network_data`, which may be
/// null, is a dataset in the network's spatial reference.
HRESULT CheckLocationGeometryAgainstNetwork(IFeatureClass* locations, IDENetworkDataset* network,
                                            IDataset* network_data, IGPMessages* messages);

}  // namespace trellion
