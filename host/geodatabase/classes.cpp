#include "host/geodatabase/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterGeodatabaseClasses() {}

}  // namespace trellion
