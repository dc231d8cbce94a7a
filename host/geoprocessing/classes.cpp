#include "host/geoprocessing/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterGeoprocessingClasses() {}

}  // namespace trellion
