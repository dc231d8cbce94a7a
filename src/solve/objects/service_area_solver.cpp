/*
 * Maps the options of a service area analysis onto the settings of the host's solver and runs the
 * solve. Initialize makes the solver, then the base makes its context: settings need just the
 * solver, while loading and solving need the context. Several options cover two or three host
 * fields at once, so their getters fail with E_UNEXPECTED on a combination that no option stands
 * for. Solve converts the breaks and leaves the rest to the base.
 */
#include "src/solve/objects/service_area_solver.h"

#include "host/api/keywords.h"
#include "src/solve/objects/solver_results.h"

namespace trellion {
namespace {

constexpr Keywords<ServiceAreaInput> kInputClasses = {
    {analysis_class::kFacilities, ServiceAreaInput::Facilities},
    {analysis_class::kLineBarriers, ServiceAreaInput::LineBarriers},
    {analysis_class::kPointBarriers, ServiceAreaInput::PointBarriers},
    {analysis_class::kPolygonBarriers, ServiceAreaInput::PolygonBarriers},
};

// Each row ties one option to a pair of host settings. The pairs must stay distinct, as
// get_PolygonDetail finds the option by its pair.
constexpr struct {
  ServiceAreaDetail detail;
  PolygonDetail polygons;
  bool uses_hierarchy;
} kDetails[] = {
    {ServiceAreaDetail::Generalized, PolygonDetail::Simple, true},
    {ServiceAreaDetail::Standard, PolygonDetail::Simple, false},
    {ServiceAreaDetail::High, PolygonDetail::Detailed, false},
};

}  // namespace

// The solver has to exist before the base runs, which makes the context from it. Each call starts
// with a new solver, so options stored in the old one are gone, while `breaks_` and `break_units_`
// stay.
HRESULT GPTQServiceAreaSolver::Initialize(IUnknown* network_dataset) {
  solver_ = Create<INetworkSolver>(clsid::kServiceAreaSolver);
  area_ = solver_ ? SettingsOf<ServiceAreaSettings>(*solver_) : nullptr;
  // The old context belongs to the old solver, so it must not outlast a failure.
  context_ = nullptr;
  put_PolygonRings(1);
  return GPTQSolverBase::Initialize(network_dataset);
}

HRESULT GPTQServiceAreaSolver::CanRead(const void* out) const {
  if (!out) return E_POINTER;
  return area_ ? S_OK : E_UNEXPECTED;
}

HRESULT GPTQServiceAreaSolver::get_ExcludedSources(StringArray* names) {
  return GetSetting(area_, &ServiceAreaSettings::excluded_sources, names);
}

HRESULT GPTQServiceAreaSolver::put_ExcludedSources(const StringArray& names) {
  return PutSetting(area_, &ServiceAreaSettings::excluded_sources, names);
}

HRESULT GPTQServiceAreaSolver::get_MultipleFacilityPolygons(FacilityPolygons* polygons) {
  RETURN_IF_FAILED(CanRead(polygons));
  // Merging counts only together with overlapping. As merge and overlap,
  // put_MultipleFacilityPolygons stores Merge as true and true, Overlap as false and true, and
  // Split as false and false.
  if (area_->merge_polygons) return area_->overlap_polygons ? Return(polygons, FacilityPolygons::Merge) : E_UNEXPECTED;
  return Return(polygons, area_->overlap_polygons ? FacilityPolygons::Overlap : FacilityPolygons::Split);
}

HRESULT GPTQServiceAreaSolver::put_MultipleFacilityPolygons(FacilityPolygons polygons) {
  if (!area_) return E_UNEXPECTED;
  area_->merge_polygons = polygons == FacilityPolygons::Merge;
  area_->overlap_lines = area_->overlap_polygons = area_->merge_polygons || polygons == FacilityPolygons::Overlap;
  return S_OK;
}

HRESULT GPTQServiceAreaSolver::get_PolygonRings(std::int32_t* rings) {
  RETURN_IF_FAILED(CanRead(rings));
  // put_PolygonRings writes both fields together, so 5 is read back as 1. Fields that differ match
  // no option.
  return area_->rings == area_->split_lines_at_breaks ? Return(rings, area_->rings ? 1 : 0) : E_UNEXPECTED;
}

HRESULT GPTQServiceAreaSolver::put_PolygonRings(std::int32_t rings) {
  if (!area_) return E_UNEXPECTED;
  area_->rings = area_->split_lines_at_breaks = rings != 0;
  return S_OK;
}

HRESULT GPTQServiceAreaSolver::get_OutputShapeTypes(ServiceAreaShapes* shapes) {
  RETURN_IF_FAILED(CanRead(shapes));
  const bool has_polygons = area_->polygons != PolygonDetail::None;
  if (area_->line_shape == LineShapeCode::None)
    return has_polygons ? Return(shapes, ServiceAreaShapes::Polygons) : E_UNEXPECTED;
  return Return(shapes, has_polygons ? ServiceAreaShapes::LinesAndPolygons : ServiceAreaShapes::Lines);
}

HRESULT GPTQServiceAreaSolver::put_OutputShapeTypes(ServiceAreaShapes shapes) {
  if (!area_) return E_UNEXPECTED;
  const bool both = shapes == ServiceAreaShapes::LinesAndPolygons;
  area_->line_shape =
      both || shapes == ServiceAreaShapes::Lines ? LineShapeCode::AlongNetworkWithMeasures : LineShapeCode::None;
  // This replaces the polygon detail too: after Standard, the polygons become Detailed here. To
  // keep a chosen detail, call put_PolygonDetail after this method.
  area_->polygons = both || shapes == ServiceAreaShapes::Polygons ? PolygonDetail::Detailed : PolygonDetail::None;
  return S_OK;
}

HRESULT GPTQServiceAreaSolver::get_TrimDistance(double* distance) {
  return GetSetting(Trim(), &Distance::value, distance);
}

HRESULT GPTQServiceAreaSolver::put_TrimDistance(double distance) {
  // Zero or a negative distance switches trimming off; the number is stored all the same.
  if (area_) area_->trim_polygons = distance > 0;
  return PutSetting(Trim(), &Distance::value, distance);
}

HRESULT GPTQServiceAreaSolver::get_TrimDistanceUnits(LinearUnits* units) {
  return GetSetting(Trim(), &Distance::units, units);
}

HRESULT GPTQServiceAreaSolver::put_TrimDistanceUnits(LinearUnits units) {
  // Without a solver the check is skipped, so the caller gets E_UNEXPECTED from PutSetting and not
  // E_INVALIDARG.
  if (area_ && !IsDistanceCode(units)) return E_INVALIDARG;
  return PutSetting(Trim(), &Distance::units, units);
}

HRESULT GPTQServiceAreaSolver::get_PolygonDetail(ServiceAreaDetail* detail) {
  RETURN_IF_FAILED(CanRead(detail));
  // Both settings have to match. Detailed polygons with the hierarchy in use, or no polygons at
  // all, fit no row.
  for (const auto& row : kDetails)
    if (row.polygons == area_->polygons && row.uses_hierarchy == Settings()->hierarchy.use)
      return Return(detail, row.detail);
  return E_UNEXPECTED;
}

HRESULT GPTQServiceAreaSolver::put_PolygonDetail(ServiceAreaDetail detail) {
  if (!area_) return E_UNEXPECTED;
  for (const auto& row : kDetails) {
    if (row.detail != detail) continue;
    area_->polygons = row.polygons;
    Settings()->hierarchy.use = row.uses_hierarchy;
  }
  return S_OK;
}

HRESULT GPTQServiceAreaSolver::get_TravelDirection(TravelDirection* direction) {
  return GetSetting(area_, &ServiceAreaSettings::direction, direction);
}

HRESULT GPTQServiceAreaSolver::put_TravelDirection(TravelDirection direction) {
  const bool is_known = direction == TravelDirection::FromFacilities || direction == TravelDirection::ToFacilities;
  if (area_ && !is_known) return E_INVALIDARG;
  return PutSetting(area_, &ServiceAreaSettings::direction, direction);
}

HRESULT GPTQServiceAreaSolver::LoadInputClass(ServiceAreaInput input, IUnknown* value) {
  return context_ ? LoadClassFromValue(kInputClasses.TextOf(input), value) : E_FAIL;
}

HRESULT GPTQServiceAreaSolver::Solve(ComPtr<IGPTQServiceAreaSolverResult>* result) {
  if (!context_) return E_FAIL;
  const auto made = MakeObject<GPTQServiceAreaSolverResult>();
  // The caller gets the result before the steps below can fail. If the breaks or the travel mode
  // are refused, it holds a result without data that still says it did not succeed.
  RETURN_IF_FAILED(Return(result, made));
  RETURN_IF_FAILED(ApplyBreaksToSolver());
  return SolveIntoResult(made.Get());
}

HRESULT GPTQServiceAreaSolver::ApplyBreaksToSolver() {
  // SolveIntoResult applies the travel mode only after this, so the solver's own impedance may not
  // be the one that the solve will use.
  const String& impedance = travel_mode_ ? travel_mode_->Mode().impedance : Settings()->impedance;
  if (impedance.empty()) return Failure(E_INVALIDARG, u"There is no impedance attribute.");
  const NetworkAttribute* attribute = element_->Definition().FindAttribute(impedance);
  const NetworkUnits units = attribute ? attribute->units : NetworkUnits::Minutes;
  if (units <= NetworkUnits::Unknown || break_units_ <= NetworkUnits::Unknown)
    return Failure(E_UNEXPECTED, Concat(u"The breaks and ", impedance, u" must both have units."));
  if (IsDistanceCode(units) != IsDistanceCode(break_units_))
    return Failure(E_INVALIDARG, Concat(u"The breaks and ", impedance, u" must both be times or both be distances."));

  // Starts again from the caller's values, so that a second solve does not convert them twice.
  // With breaks in minutes and an impedance in seconds, 5 becomes 300 while `breaks_` keeps 5.
  area_->breaks = breaks_->Items();
  for (double& value : area_->breaks) value = ConvertUnits(value, break_units_, units);
  return S_OK;
}

}  // namespace trellion
