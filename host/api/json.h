#pragma once

#include "platform/collections.h"

namespace trellion {

struct IJSONObjectRead : IUnknown {
  static constexpr Guid kIid = "EE70EE15-4C2B-4D96-A7E1-38B5F09C62D4"_guid;

  /// The members of a JSON object, in its order. A nested object is an `IPropertySet` and an array an `IVariantArray`.
  /// E_INVALIDARG for a text that is no JSON object.
  virtual HRESULT Parse(StringView text, ComPtr<IPropertySet>* members) = 0;
  /// The other way round. Null stands for an object without members.
  virtual String ToText(IPropertySet* members) = 0;
};

namespace clsid {
inline constexpr Guid kJSONObject = "DB25E387-8D9F-4D79-B1DF-8F65694465F0"_guid;
}

}  // namespace trellion
