#pragma once

#include "host/api/gp_utilities.h"
#include "host/api/network_context.h"
#include "src/module/unknown.h"
#include "trellion/solver_objects.h"

namespace trellion {

/// The codes from 1 to 19 are kept for units of distance, and those above for units of time.
constexpr bool IsDistanceCode(auto units) {
  constexpr std::int32_t kLastDistanceCode = 19;
  return static_cast<std::int32_t>(units) >= 1 && static_cast<std::int32_t>(units) <= kLastDistanceCode;
}

/// Reads or changes one of a host object's settings; E_UNEXPECTED while there is no such object.
template <class Settings, class Value>
HRESULT GetSetting(const Settings* settings, Value Settings::*member, Value* value) {
  if (!value) return E_POINTER;
  return settings ? Return(value, settings->*member) : E_UNEXPECTED;
}
template <class Settings, class Value>
HRESULT PutSetting(Settings* settings, Value Settings::*member, const Value& value) {
  return settings ? Return(&(settings->*member), value) : E_UNEXPECTED;
}

/// The base of the solver objects: a solver of the host, with a context in memory.
class GPTQSolverBase : public Implements<Unknown, IGPTQSolver> {
 public:
  HRESULT get_IgnoreInvalidLocations(bool* ignore) override;
  HRESULT put_IgnoreInvalidLocations(bool ignore) override;
  HRESULT get_ExcludeRestrictedElements(bool* exclude) override;
  HRESULT put_ExcludeRestrictedElements(bool exclude) override;
  HRESULT DatasetCall(ComPtr<IDataElement>* element) override;
  HRESULT get_Overrides(String* json) override;
  HRESULT put_Overrides(StringView json) override;
  HRESULT get_SearchQuery(ComPtr<IGPValueTable>* queries) override;
  HRESULT put_SearchQuery(IGPValueTable* queries) override;
  HRESULT get_SearchTolerance(double* tolerance) override;
  HRESULT put_SearchTolerance(double tolerance) override;
  HRESULT get_SearchToleranceUnits(LinearUnits* units) override;
  HRESULT put_SearchToleranceUnits(LinearUnits units) override;
  HRESULT get_TimeOfDay(Date* time) override;
  HRESULT put_TimeOfDay(Date time) override;
  HRESULT get_TimeOfDayIsUTC(std::int32_t* is_utc) override;
  HRESULT put_TimeOfDayIsUTC(std::int32_t is_utc) override;
  HRESULT get_TravelMode(ComPtr<ITravelMode>* mode) override;
  HRESULT putref_TravelMode(ITravelMode* mode) override;
  HRESULT put_TravelModeName(StringView name) override;
  /// A concrete class sets `solver_` first.
  HRESULT Initialize(IUnknown* network_dataset) override;

  GPTQSolverBase(IUnknown* outer, const ClassIdentity& identity) : Implements(outer, identity) {}

 protected:
  HRESULT SelectTravelModeByName(StringView name);
  HRESULT LoadClassFromValue(StringView class_name, IUnknown* value);
  /// Succeeds even when the solve does not: the result tells.
  HRESULT SolveIntoResult(IGPTQSolverResult* result);

  SolverSettings* Settings() const { return solver_ ? &solver_->Settings() : nullptr; }
  LocatorSettings* Locator() const { return context_ ? &context_->Locator() : nullptr; }

  ComPtr<INetworkSolver> solver_;
  ComPtr<INetworkContext> context_;
  const ComPtr<IGPUtilities> gp_utilities_ = Create<IGPUtilities>(clsid::kGPUtilities);
  ComPtr<IDENetworkDataset> element_;  ///< Set whenever there is a context.
  ComPtr<ITravelMode> travel_mode_;
  ComPtr<INetworkDataset> network_;
};

}  // namespace trellion
