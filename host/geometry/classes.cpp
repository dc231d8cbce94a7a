/*
 * Registers `SpatialReferenceFactory` under its class ID, through the platform's activation code.
 */
#include "host/geometry/classes.h"

#include "host/geometry/spatial_references.h"
#include "platform/activation.h"

namespace trellion {

void RegisterGeometryClasses() { RegisterHostClass<SpatialReferenceFactory>(clsid::kSpatialReferenceFactory); }

}  // namespace trellion
