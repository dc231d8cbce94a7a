/*
 * Copies and compares lists of objects item by item, so that layer values can hold their own items
 * and be compared by content.
 */
#include "src/layermodel/object_arrays.h"

#include "src/framework/object_comparison.h"

namespace trellion {

ComPtr<IArray> CloneObjectArray(IArray* source) {
  if (!source) return nullptr;
  auto copies = MakeArray();
  for (const ComPtr<IUnknown>& item : source->Items()) {
    if (ComPtr<IUnknown> copy; SUCCEEDED(DeepCopy(item, &copy)) && copy) copies->Add(copy);
  }
  return copies;
}

bool ObjectArraysDiffer(IArray* first, IArray* second) {
  const std::int32_t count = first ? first->Count() : 0;
  // Once the counts agree, a count above zero means that both lists exist, so the loop never uses
  // a null list.
  if (count != (second ? second->Count() : 0)) return true;
  for (std::int32_t i = 0; i < count; ++i) {
    if (ObjectsDiffer(first->At(i), second->At(i))) return true;
  }
  return false;
}

}  // namespace trellion
