#pragma once

#include "src/module/unknown.h"

namespace trellion {

/// What all factories share. A factory is no `Unknown`: only its locks keep the module loaded.
class ClassFactoryBase : public ComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) override;
  HRESULT LockServer(bool lock) override;

 private:
  virtual Unknown* Construct(IUnknown* outer) const = 0;
};

template <class T>
class ClassFactory final : public ClassFactoryBase {
  Unknown* Construct(IUnknown* outer) const override { return new T(outer); }
};

}  // namespace trellion
