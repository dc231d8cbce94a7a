/*
 * Registers Archive as the host class for its archive class ID.
 */
#include "host/archive/classes.h"

#include "host/archive/archive_object.h"
#include "platform/activation.h"

namespace trellion {

void RegisterArchiveClasses() { RegisterHostClass<Archive>(clsid::kArchive); }

}  // namespace trellion
