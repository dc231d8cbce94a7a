#pragma once

#include "host/api/traffic.h"

namespace trellion::traffic {

/// Downloads every region, then writes a file for each interval from now to the cutoff and removes the files that
/// earlier downloads wrote and that have grown too old.
HRESULT UpdateSpeedFiles(const TrafficRequest& request, const TrafficDataOptions& options, ITrackCancel* cancel);

}  // namespace trellion::traffic
