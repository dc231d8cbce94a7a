#include "host/host.h"

#include "host/analysis/classes.h"
#include "host/archive/classes.h"
#include "host/geodatabase/classes.h"
#include "host/geometry/classes.h"
#include "host/geoprocessing/classes.h"
#include "host/network/classes.h"
#include "host/traffic/classes.h"
#include "host/web/classes.h"
#include "host/xml/classes.h"
#include "platform/activation.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace trellion {
namespace {

void RegisterHostClasses() {
  RegisterGeometryClasses();
  RegisterXmlClasses();
  RegisterArchiveClasses();
  RegisterGeodatabaseClasses();
  RegisterNetworkClasses();
  RegisterAnalysisClasses();
  RegisterGeoprocessingClasses();
  RegisterWebClasses();
  RegisterTrafficClasses();
}

HRESULT Start() {
  RegisterHostClasses();
  registry::KeepClassesInMemory();
  return CallServerEntry(JoinPath(LibraryFolder(), u"libtrellion.so"), "vumoDllRegisterServer");
}

}  // namespace

HRESULT StartHost() {
  static const HRESULT result = Start();
  return result;
}

}  // namespace trellion
