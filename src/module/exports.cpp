// The module's entry points. Everything else in it is hidden by exports.map.

#include "platform/activation.h"
#include "src/module/registration.h"

using namespace trellion;

extern "C" {

HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** object) {
  return ClassTable().GetClassObject(clsid, iid, object);
}

HRESULT DllCanUnloadNow() { return ClassTable().CanUnloadNow(); }

// The host registers the module through the two exports after these.
HRESULT DllRegisterServer() { return S_OK; }
HRESULT DllUnregisterServer() { return S_OK; }

HRESULT vumoDllRegisterServer() { return RegisterObjectMap(ClassTable().Entries(), GetModuleFileName(&ClassTable())); }
HRESULT vumoDllUnregisterServer() { return UnregisterObjectMap(ClassTable().Entries()); }
}
