#pragma once

#include "host/api/gp_parameters.h"
#include "platform/bstring.h"

namespace trellion {

/// Hands out texts one at a time.
struct IEnumBSTR : IUnknown {
  static constexpr Guid kIid = "18A45BA8-1266-11D1-86AD-0000F8751720"_guid;

  /// A copy that the caller frees; S_FALSE and null after the last.
  virtual HRESULT Next(BSTR* item) = 0;
  virtual HRESULT Reset() = 0;
};

/// Makes a parameter depend on those that `names` lists.
inline void SetDependencies(GPParameter& parameter, IEnumBSTR& names) {
  parameter.dependencies.clear();
  names.Reset();
  for (BSTR name = nullptr; names.Next(&name) == S_OK; SysFreeString(name))
    parameter.dependencies.emplace_back(name, SysStringLen(name));
}

}  // namespace trellion
