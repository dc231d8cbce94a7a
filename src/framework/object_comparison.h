#pragma once

#include "platform/clone.h"

namespace trellion {

/// Two nulls are alike; objects that cannot be compared, or whose comparison fails, differ. Copies of objects are made
/// with `DeepCopy`; field and geometry definitions are plain values and need neither.
template <class A, class B>
bool ObjectsDiffer(const ComPtr<A>& first, const ComPtr<B>& second) {
  if (!first || !second) return first || second;
  const auto a = As<IClone>(first);
  const auto b = As<IClone>(second);
  bool equal = false;
  return !a || !b || FAILED(a->IsEqual(b.Get(), &equal)) || !equal;
}

}  // namespace trellion
