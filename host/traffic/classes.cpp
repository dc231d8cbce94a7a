#include "host/traffic/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterTrafficClasses() {}

}  // namespace trellion
