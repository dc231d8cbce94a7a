#pragma once

#include "platform/collections.h"

namespace trellion {

/// A list of copies; items that cannot be copied are left out. Null gives null.
ComPtr<IArray> CloneObjectArray(IArray* source);

/// Item by item. No list and an empty one are alike.
bool ObjectArraysDiffer(IArray* first, IArray* second);

}  // namespace trellion
