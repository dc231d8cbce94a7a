#pragma once

#include <utility>

#include "platform/activation.h"
#include "platform/com.h"

namespace trellion {

/// A plain value as an object, for lists of objects. The host's classes also clone, compare and stream.
template <class T>
struct IRecord : IUnknown {
  using Record = T;

  /// Read and changed in place.
  virtual T& Value() = 0;
};

/// A new object that holds `value`: `MakeRecord<ILocatorAgent>(agent)`. The interface names its class as `kClassId`.
template <class Interface>
ComPtr<Interface> MakeRecord(typename Interface::Record value = {}) {
  auto record = Create<Interface>(Interface::kClassId);
  if (record) record->Value() = std::move(value);
  return record;
}

}  // namespace trellion
