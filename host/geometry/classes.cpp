#include "host/geometry/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterGeometryClasses() {}

}  // namespace trellion
