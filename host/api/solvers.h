#pragma once

#include "host/api/solver_settings.h"
#include "platform/cancel.h"
#include "platform/com.h"

namespace trellion {

struct IDENetworkDataset;
struct IGPMessages;
struct INetworkContext;

/// The failures of a solve that callers tell apart. Each comes with a text for the user.
namespace solve_error {
/// A setting or a field of an input class holds a value that cannot be used.
inline constexpr HRESULT kInvalidInput = ResultCode(0x80040203);
inline constexpr HRESULT kNetworkNotBuilt = ResultCode(0x80045035);
/// A location cannot be used, and invalid locations are not to be ignored.
inline constexpr HRESULT kInvalidLocations = ResultCode(0x800450D2);
/// An input class holds fewer usable locations than the analysis needs.
inline constexpr HRESULT kTooFewLocations = ResultCode(0x800450DA);
inline constexpr HRESULT kNoSolution = ResultCode(0x800450DB);
/// The inputs contradict each other.
inline constexpr HRESULT kInconsistentInputs = ResultCode(0x800450E6);
}  // namespace solve_error

/// Solves one kind of analysis. It holds settings only, and streams them; the data is in a context.
struct INetworkSolver : IUnknown {
  static constexpr Guid kIid = "BFD9E9D5-CD3C-4F1C-B39D-40A4134E4B36"_guid;

  virtual AnalysisKind Kind() const = 0;
  /// "Route Solver", "Service Area Solver" and so on.
  virtual String Name() const = 0;
  /// "Route", "Service Area" and so on: what a new layer is called.
  virtual String DisplayName() const = 0;

  /// Changed in place. The settings of the solver's own kind are reached through `SettingsOf`.
  virtual SolverSettings& Settings() = 0;
  /// Takes over all that a travel mode sets. With a context, a mode that names attributes which its network lacks is
  /// refused and changes nothing. Stands for `ISolverTravelModeSettings` {1E4089CC-B6C8-4C0C-8855-9A609C26ED3E}.
  virtual HRESULT ApplyTravelMode(INetworkContext* context, const TravelMode& mode) = 0;

  /// A context whose classes are in memory. Settings that are still unset take the network's defaults. Opens nothing.
  virtual HRESULT CreateContext(IDENetworkDataset& network, StringView name, ComPtr<INetworkContext>* context) = 0;
  /// To be called after the settings have changed: gives the classes the fields that these call for.
  virtual HRESULT UpdateContext(INetworkContext& context) = 0;

  /// Replaces the rows of the output classes and the context's result. `partial` tells that some locations or routes
  /// had to be left out. `messages` and `cancel` may be null.
  virtual HRESULT Solve(INetworkContext& context, IGPMessages* messages, ITrackCancel* cancel, bool* partial) = 0;
};

/// The face of a solver that hands out the settings of its kind.
template <class KindSettings>
struct IKindSettings : IUnknown {
  static constexpr Guid kIid = KindSettings::kIid;

  virtual KindSettings& OwnSettings() = 0;
};

using IRouteSolverSettings = IKindSettings<RouteSettings>;
using IClosestFacilitySolverSettings = IKindSettings<ClosestFacilitySettings>;
using IODCostMatrixSolverSettings = IKindSettings<CostMatrixSettings>;
using IServiceAreaSolverSettings = IKindSettings<ServiceAreaSettings>;
using ILocationAllocationSolverSettings = IKindSettings<LocationAllocationSettings>;
using IVehicleRoutingProblemSolverSettings = IKindSettings<VehicleRoutingSettings>;

/// `SettingsOf<RouteSettings>(solver)` is null unless that is a route solver. The settings last as long as the solver.
template <class KindSettings>
KindSettings* SettingsOf(INetworkSolver& solver) {
  const auto face = As<IKindSettings<KindSettings>>(&solver);
  return face ? &face->OwnSettings() : nullptr;
}

namespace clsid {
inline constexpr Guid kRouteSolver = "1A8AA208-3D4A-420F-B82C-F58194A72CB0"_guid;
inline constexpr Guid kClosestFacilitySolver = "771F83D4-C698-4836-8222-C0B689A85827"_guid;
inline constexpr Guid kODCostMatrixSolver = "865BE173-5D20-4F11-9016-FF27BCA167E2"_guid;
inline constexpr Guid kServiceAreaSolver = "CFC74D3C-998A-4D33-B7B2-5D279CAF0763"_guid;
inline constexpr Guid kLocationAllocationSolver = "659CC65B-D656-4F32-87F2-FD0D3058DDF9"_guid;
inline constexpr Guid kVehicleRoutingProblemSolver = "52B62278-735F-4DA1-8A4E-2E6F4E3BCD60"_guid;
}  // namespace clsid

}  // namespace trellion
