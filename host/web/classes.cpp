#include "host/web/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterWebClasses() {}

}  // namespace trellion
