#pragma once

#include "host/api/traffic.h"

namespace trellion::traffic {

HRESULT IncidentFields(FieldDefs* fields);

/// Downloads every region, then replaces its rows in one edit session.
HRESULT UpdateIncidents(const TrafficRequest& request, const TimeZoneBoundaries& boundaries, IFeatureClass& incidents,
                        ITrackCancel* cancel);

}  // namespace trellion::traffic
