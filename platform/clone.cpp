#include "platform/clone.h"

namespace trellion {

HRESULT DeepCopy(const Variant& value, Variant* copy) {
  const ComPtr<IClone> object = value.Object<IClone>();
  if (!object) return Return(copy, value);
  ComPtr<IClone> clone;
  RETURN_IF_FAILED(object->Clone(&clone));
  return Return(copy, clone);
}

bool DeepEquals(const ComPtr<IUnknown>& a, const ComPtr<IUnknown>& b) {
  if (SameObject(a, b)) return true;
  const ComPtr<IClone> first = As<IClone>(a), second = As<IClone>(b);
  bool equal = false;
  return first && second && SUCCEEDED(first->IsEqual(second.Get(), &equal)) && equal;
}

bool DeepEquals(const Variant& a, const Variant& b) {
  return a.Type() == VT_UNKNOWN && b.Type() == VT_UNKNOWN ? DeepEquals(a.Object(), b.Object()) : a == b;
}

}  // namespace trellion
