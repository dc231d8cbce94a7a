#include "host/analysis/classes.h"

#include "platform/activation.h"

namespace trellion {

void RegisterAnalysisClasses() {}

}  // namespace trellion
