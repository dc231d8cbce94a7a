#include "platform/object.h"

namespace trellion {

HRESULT ObjectRoot::InternalQueryInterface(const Guid& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IUnknown::kIid) return E_NOINTERFACE;
  InternalAddRef();
  *object = InternalUnknown();
  return S_OK;
}

std::uint32_t ObjectRoot::InternalRelease() {
  if (const std::uint32_t left = --references_; left != 0) return left;
  // A reference taken and dropped while the object goes must not destroy it a second time.
  references_ = 1;
  FinalRelease();
  delete this;
  return 0;
}

HRESULT ObjectRoot::Inner::QueryInterface(const Guid& iid, void** object) {
  return owner->InternalQueryInterface(iid, object);
}
std::uint32_t ObjectRoot::Inner::AddRef() { return owner->InternalAddRef(); }
std::uint32_t ObjectRoot::Inner::Release() { return owner->InternalRelease(); }

}  // namespace trellion
