#include "src/module/class_factory.h"

#include <new>

namespace trellion {

HRESULT ClassFactoryBase::CreateInstance(IUnknown* outer, const Guid& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
  try {
    return ComPtr<IUnknown>::Adopt(Construct(outer)->InternalUnknown())->QueryInterface(iid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT ClassFactoryBase::LockServer(bool lock) {
  ModuleObjectCount() += lock ? 1 : -1;
  return S_OK;
}

}  // namespace trellion
