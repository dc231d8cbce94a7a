/*
 * Answers requests for `ISupportErrorInfo` and `IClassID` with small objects made on demand, and
 * leaves every other interface to the root class. Each of these objects holds a reference on its
 * owner from construction to destruction, so the owner outlives it. Creating and destroying a
 * module object also moves the module-wide count.
 */
#include "src/module/unknown.h"

#include <new>

#include "platform/activation.h"

namespace trellion {
namespace {

/// A face made for one request. It has a count of its own and keeps its owner alive.
template <class Interface>
class TearOff : public Interface {
 public:
  explicit TearOff(Unknown& owner) : owner_(owner) { owner_.InternalAddRef(); }
  virtual ~TearOff() { owner_.InternalRelease(); }

  // Queries go back to the owner, so a face leads to the owner's other interfaces, and asking
  // again for its own interface makes another face.
  HRESULT QueryInterface(const Guid& iid, void** object) override { return owner_.InternalQueryInterface(iid, object); }
  std::uint32_t AddRef() override { return ++references_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  Unknown& owner_;

 private:
  // Starts at one, the reference that the caller of the query receives; `HandOut` therefore adds
  // none.
  std::atomic<std::uint32_t> references_ = 1;
};

class ErrorInfoImpl final : public TearOff<ISupportErrorInfo> {
 public:
  using TearOff::TearOff;
  HRESULT InterfaceSupportsErrorInfo(const Guid&) override { return S_OK; }
};

class ClassIDImpl final : public TearOff<IClassID> {
 public:
  using TearOff::TearOff;

  HRESULT get_CLSID(Guid* clsid) override { return owner_.GetCLSID(clsid); }
  HRESULT get_ProgID(String* prog_id) override {
    if (!prog_id) return E_POINTER;
    Guid clsid;
    return FAILED(get_CLSID(&clsid)) ? E_FAIL : ProgIDFromCLSID(clsid, prog_id);
  }
};

template <class Interface>
HRESULT HandOut(Interface* tear_off, void** object) {
  *object = tear_off;
  return tear_off ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

std::atomic<std::int32_t>& ModuleObjectCount() {
  static std::atomic<std::int32_t> count = 0;
  return count;
}

Unknown::Unknown(IUnknown* outer, const ClassIdentity& identity) : ObjectRoot(outer), identity_(identity) {
  ++ModuleObjectCount();
}

Unknown::~Unknown() { --ModuleObjectCount(); }

HRESULT Unknown::InternalQueryInterface(const Guid& iid, void** object) {
  if (!object) return E_POINTER;
  // Without an error source the request falls through to the root class.
  if (iid == ISupportErrorInfo::kIid && GetErrorSource())
    return HandOut<ISupportErrorInfo>(new (std::nothrow) ErrorInfoImpl(*this), object);
  if (iid == IClassID::kIid) return HandOut<IClassID>(new (std::nothrow) ClassIDImpl(*this), object);
  return ObjectRoot::InternalQueryInterface(iid, object);
}

}  // namespace trellion
