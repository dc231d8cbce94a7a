/*
 * Declares the service area solver object, which adds its own options to those of the base class.
 * Initialize must come first: until then the options that live in the host's solver fail. Only the
 * breaks and their units are held here, and Solve hands them to the solver in the units of the
 * impedance.
 */
#pragma once

#include "src/solve/objects/solver_base.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Settings go straight to the host's solver, except the breaks: these are converted for each solve, as the travel
/// mode decides their units.
class GPTQServiceAreaSolver final : public Implements<GPTQSolverBase, IGPTQServiceAreaSolver> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQServiceAreaSolver", clsid::kGPTQServiceAreaSolver,
                                        u"\"vumoTrellion.GPTQServiceAreaSolver\""};
  explicit GPTQServiceAreaSolver(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT Initialize(IUnknown* network_dataset) override;

  HRESULT get_Breaks(ComPtr<IDoubleArray>* breaks) override { return Return(breaks, breaks_); }
  // Null is refused because ApplyBreaksToSolver uses the array without a check.
  HRESULT putref_Breaks(IDoubleArray* breaks) override { return breaks ? Return(&breaks_, breaks) : E_INVALIDARG; }
  HRESULT get_ExcludedSources(StringArray* names) override;
  HRESULT put_ExcludedSources(const StringArray& names) override;
  HRESULT get_MultipleFacilityPolygons(FacilityPolygons* polygons) override;
  HRESULT put_MultipleFacilityPolygons(FacilityPolygons polygons) override;
  HRESULT get_PolygonRings(std::int32_t* rings) override;
  HRESULT put_PolygonRings(std::int32_t rings) override;
  HRESULT get_BreakUnits(NetworkUnits* units) override { return Return(units, break_units_); }
  // Takes any code; whether it fits the impedance is known only at the solve.
  HRESULT put_BreakUnits(NetworkUnits units) override { return Return(&break_units_, units); }
  HRESULT get_OutputShapeTypes(ServiceAreaShapes* shapes) override;
  HRESULT put_OutputShapeTypes(ServiceAreaShapes shapes) override;
  HRESULT get_TrimDistance(double* distance) override;
  HRESULT put_TrimDistance(double distance) override;
  HRESULT get_TrimDistanceUnits(LinearUnits* units) override;
  HRESULT put_TrimDistanceUnits(LinearUnits units) override;
  HRESULT get_PolygonDetail(ServiceAreaDetail* detail) override;
  HRESULT put_PolygonDetail(ServiceAreaDetail detail) override;
  HRESULT get_TravelDirection(TravelDirection* direction) override;
  HRESULT put_TravelDirection(TravelDirection direction) override;
  HRESULT LoadInputClass(ServiceAreaInput input, IUnknown* value) override;
  HRESULT Solve(ComPtr<IGPTQServiceAreaSolverResult>* result) override;

 private:
  // Null until there is a solver, which GetSetting and PutSetting turn into E_UNEXPECTED.
  Distance* Trim() const { return area_ ? &area_->trim_distance : nullptr; }
  HRESULT CanRead(const void* out) const;
  HRESULT ApplyBreaksToSolver();

  // Points into `solver_`, so it must be fetched again whenever that is replaced, as Initialize
  // does.
  ServiceAreaSettings* area_ = nullptr;  ///< Belongs to the solver.
  NetworkUnits break_units_ = NetworkUnits::Minutes;
  // Never null. The array is shared with callers of the getter, so their later changes count at
  // the next solve.
  ComPtr<IDoubleArray> breaks_ = MakeDoubleArray();
};

}  // namespace trellion
