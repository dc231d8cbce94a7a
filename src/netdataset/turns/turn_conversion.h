#pragma once

#include "trellion/network_dataset_utilities.h"

namespace trellion {

/// Writes a turn feature for each sound row of a turn table, and logs the others.
HRESULT ConvertTurnRows(const TurnConversion& conversion, ITrackCancel* cancel, IGPMessages* messages);

}  // namespace trellion
