#include "host/xml/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterXmlClasses() {}

}  // namespace trellion
