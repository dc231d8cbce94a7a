#include "host/network/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterNetworkClasses() {}

}  // namespace trellion
