#pragma once

#include "host/api/spatial_reference.h"

class OGRSpatialReference;

namespace trellion {

/// Null gives null.
HRESULT FromOgrReference(const OGRSpatialReference* source, ComPtr<ISpatialReference>* reference);

/// With x as the easting or longitude, whatever order the system's authority gives its axes.
HRESULT ToOgrReference(const ISpatialReference& reference, OGRSpatialReference* target);

}  // namespace trellion
