/*
 * Registers `gdb::Catalog` with the host as the class behind `clsid::kCatalog`.
 */
#include "host/geodatabase/classes.h"

#include "host/geodatabase/catalog.h"
#include "platform/activation.h"

namespace trellion {

void RegisterGeodatabaseClasses() { RegisterHostClass<gdb::Catalog>(clsid::kCatalog); }

}  // namespace trellion
