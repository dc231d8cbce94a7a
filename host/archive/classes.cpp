#include "host/archive/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterArchiveClasses() {}

}  // namespace trellion
