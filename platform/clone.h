#pragma once

#include "platform/variant.h"

namespace trellion {

struct IClone : IUnknown {
  static constexpr Guid kIid = "9BFF8AEB-E415-11D0-943C-080009EEBECB"_guid;

  virtual HRESULT Clone(ComPtr<IClone>* clone) = 0;
  virtual HRESULT Assign(IClone* source) = 0;
  virtual HRESULT IsEqual(IClone* other, bool* equal) = 0;
  virtual HRESULT IsSameObject(IClone* other, bool* same) { return Return(same, SameObject(this, other)); }
};

/// A deep copy. The copy of no object is none; an object that cannot be cloned gives E_NOINTERFACE.
template <class T>
HRESULT DeepCopy(const ComPtr<T>& object, ComPtr<T>* copy) {
  if (!object) return Return(copy, nullptr);
  ComPtr<IClone> original, clone;
  RETURN_IF_FAILED(Query(object, &original));
  RETURN_IF_FAILED(original->Clone(&clone));
  return Query(clone, copy);
}

/// A deep copy of a value; an object that cannot be cloned is shared.
HRESULT DeepCopy(const Variant& value, Variant* copy);

/// By `IClone::IsEqual` where both have it, otherwise by identity.
bool DeepEquals(const ComPtr<IUnknown>& a, const ComPtr<IUnknown>& b);
bool DeepEquals(const Variant& a, const Variant& b);

}  // namespace trellion
