#pragma once

#include <cstdint>

#include "platform/collections.h"
#include "platform/com.h"
#include "platform/variant.h"

namespace trellion {

/// The group that holds the parameters of the network's attributes.
inline constexpr StringView kParametersGroup = u"Parameters";
/// The key under which a solver's helper hands out the helper for the directions.
inline constexpr StringView kDirectionsPropertiesKey = u"StreetDirectionsProperties";

/// Reads and writes settings by key: those of a solver (`TQSolverPropertiesHelper`), or those of an analysis's
/// directions (`TQDirectionsAgentPropertiesHelper`). docs/properties.md lists the keys, which are matched with regard
/// to case. What does not apply answers S_FALSE, and a helper that is not bound E_FAIL.
struct ITQSolverPropertiesHelperImpl : IUnknown {
  static constexpr Guid kIid = "80A11D14-AE0D-4569-A76F-C07B3CCA5B72"_guid;

  /// Binds to an `IAnalysisContext`. The solver's helper also takes a bare `INetworkSolver`.
  virtual HRESULT Initialize(IUnknown* object) = 0;
  /// Binds, and has every write reported to the host's change service under this id and these names.
  virtual HRESULT SetServiceContext(std::int32_t id, StringView name, StringView name2, IUnknown* object) = 0;
  virtual HRESULT get_Initialized(bool* initialized) = 0;

  virtual HRESULT SetProperty(StringView key, const Variant& value) = 0;
  virtual HRESULT GetProperty(StringView key, Variant* value) = 0;
  virtual HRESULT GetAllowedValues(StringView key, ComPtr<IStringArray>* keywords) = 0;
  /// The keys that apply to what the helper is bound to, in the order of docs/properties.md: those that can be read,
  /// or those that can be written. The helper for the directions is no key of either list.
  virtual HRESULT GetPropertyNames(bool writable, ComPtr<IStringArray>* keys) = 0;

  virtual HRESULT GetAttributeNames(StringView group, ComPtr<IStringArray>* names) = 0;
  virtual HRESULT GetParameterNames(StringView group, StringView attribute, ComPtr<IStringArray>* names) = 0;
  virtual HRESULT GetParameterType(StringView group, StringView attribute, StringView parameter, VARTYPE* type) = 0;
  virtual HRESULT GetParameterAllowedValues(StringView group, StringView attribute, StringView parameter,
                                            ComPtr<IStringArray>* keywords) = 0;
  virtual HRESULT SetParameterValue(StringView group, StringView attribute, StringView parameter,
                                    const Variant& value) = 0;
  virtual HRESULT GetParameterValue(StringView group, StringView attribute, StringView parameter, Variant* value) = 0;
};

}  // namespace trellion
