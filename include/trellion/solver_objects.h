#pragma once

#include <cstdint>

#include "host/api/data_elements.h"
#include "host/api/gp_messages.h"
#include "host/api/gp_values.h"
#include "host/api/solver_settings.h"
#include "host/api/travel_mode.h"
#include "platform/collections.h"

// The objects with which a script solves an analysis in memory, without a layer or a tool.
namespace trellion {

/// What all solver objects share. Until `Initialize` has succeeded, most calls answer E_UNEXPECTED.
struct IGPTQSolver : IUnknown {
  static constexpr Guid kIid = "F73F767D-7040-4F60-BDDA-0FD0BB4CED70"_guid;

  virtual HRESULT get_IgnoreInvalidLocations(bool* ignore) = 0;
  virtual HRESULT put_IgnoreInvalidLocations(bool ignore) = 0;
  virtual HRESULT get_ExcludeRestrictedElements(bool* exclude) = 0;
  virtual HRESULT put_ExcludeRestrictedElements(bool exclude) = 0;
  /// Describes the network dataset that the object is bound to.
  virtual HRESULT DatasetCall(ComPtr<IDataElement>* element) = 0;

  /// A JSON object. Any other text clears the overrides.
  virtual HRESULT get_Overrides(String* json) = 0;
  virtual HRESULT put_Overrides(StringView json) = 0;

  /// Rows of a source's name and a where clause. An unknown source gives E_INVALIDARG, with the rows before it applied.
  virtual HRESULT get_SearchQuery(ComPtr<IGPValueTable>* queries) = 0;
  virtual HRESULT put_SearchQuery(IGPValueTable* queries) = 0;
  /// How far from the network a location may lie.
  virtual HRESULT get_SearchTolerance(double* tolerance) = 0;
  virtual HRESULT put_SearchTolerance(double tolerance) = 0;
  virtual HRESULT get_SearchToleranceUnits(LinearUnits* units) = 0;
  virtual HRESULT put_SearchToleranceUnits(LinearUnits units) = 0;

  /// S_FALSE when there is no solver yet.
  virtual HRESULT get_TimeOfDay(Date* time) = 0;
  virtual HRESULT put_TimeOfDay(Date time) = 0;
  /// 1 for UTC, and 0 for local time.
  virtual HRESULT get_TimeOfDayIsUTC(std::int32_t* is_utc) = 0;
  virtual HRESULT put_TimeOfDayIsUTC(std::int32_t is_utc) = 0;

  /// The mode that is applied before each solve. S_FALSE and null when there is none.
  virtual HRESULT get_TravelMode(ComPtr<ITravelMode>* mode) = 0;
  virtual HRESULT putref_TravelMode(ITravelMode* mode) = 0;
  /// The name of one of the network's modes, or the JSON text of another.
  virtual HRESULT put_TravelModeName(StringView name) = 0;

  /// Starts afresh on a network dataset, with its default travel mode.
  virtual HRESULT Initialize(IUnknown* network_dataset) = 0;
};

struct IGPTQSolverResult : IUnknown {
  static constexpr Guid kIid = "F708FB70-6D16-4FF9-B9E7-DFAD4D437539"_guid;

  virtual HRESULT get_Succeeded(bool* succeeded) = 0;
  virtual HRESULT put_Succeeded(bool succeeded) = 0;
  virtual HRESULT get_IsPartial(bool* partial) = 0;
  virtual HRESULT put_IsPartial(bool partial) = 0;
  /// The `INetworkContext` that holds the solved classes.
  virtual HRESULT put_ResultData(IUnknown* data) = 0;
  /// May hand out null.
  virtual HRESULT get_Messages(ComPtr<IGPMessages>* messages) = 0;
  virtual HRESULT putref_Messages(IGPMessages* messages) = 0;
};

enum class ServiceAreaInput : std::int32_t { Facilities = 0, LineBarriers = 1, PointBarriers = 2, PolygonBarriers = 3 };
enum class ServiceAreaOutput : std::int32_t { Facilities = 0, Lines = 1, Polygons = 2 };
enum class ServiceAreaShapes : std::int32_t { Lines = 0, Polygons = 1, LinesAndPolygons = 2 };
enum class ServiceAreaDetail : std::int32_t { Generalized = 0, Standard = 1, High = 2 };
enum class FacilityPolygons : std::int32_t { Split = 0, Overlap = 1, Merge = 2 };

struct IGPTQServiceAreaSolverResult : IUnknown {
  static constexpr Guid kIid = "F27FE73E-4543-4823-96C5-DDD520F5B802"_guid;

  /// Copies a class to a new feature class, which takes the place of any dataset at that path.
  virtual HRESULT SaveOutputClass(ServiceAreaOutput output, StringView catalog_path) = 0;
};

/// A getter answers E_UNEXPECTED for settings that none of its values stands for.
struct IGPTQServiceAreaSolver : IUnknown {
  static constexpr Guid kIid = "F00242CE-D0D1-4597-9AB1-A38EEFD6458B"_guid;

  /// The list itself, in the break units.
  virtual HRESULT get_Breaks(ComPtr<IDoubleArray>* breaks) = 0;
  virtual HRESULT putref_Breaks(IDoubleArray* breaks) = 0;
  virtual HRESULT get_ExcludedSources(StringArray* names) = 0;
  virtual HRESULT put_ExcludedSources(const StringArray& names) = 0;
  virtual HRESULT get_MultipleFacilityPolygons(FacilityPolygons* polygons) = 0;
  virtual HRESULT put_MultipleFacilityPolygons(FacilityPolygons polygons) = 0;
  /// 1 for rings and lines split at the breaks, and 0 for disks.
  virtual HRESULT get_PolygonRings(std::int32_t* rings) = 0;
  virtual HRESULT put_PolygonRings(std::int32_t rings) = 0;
  virtual HRESULT get_BreakUnits(NetworkUnits* units) = 0;
  virtual HRESULT put_BreakUnits(NetworkUnits units) = 0;
  virtual HRESULT get_OutputShapeTypes(ServiceAreaShapes* shapes) = 0;
  virtual HRESULT put_OutputShapeTypes(ServiceAreaShapes shapes) = 0;
  /// A distance that is not above zero switches trimming off.
  virtual HRESULT get_TrimDistance(double* distance) = 0;
  virtual HRESULT put_TrimDistance(double distance) = 0;
  virtual HRESULT get_TrimDistanceUnits(LinearUnits* units) = 0;
  virtual HRESULT put_TrimDistanceUnits(LinearUnits units) = 0;
  virtual HRESULT get_PolygonDetail(ServiceAreaDetail* detail) = 0;
  virtual HRESULT put_PolygonDetail(ServiceAreaDetail detail) = 0;
  virtual HRESULT get_TravelDirection(TravelDirection* direction) = 0;
  virtual HRESULT put_TravelDirection(TravelDirection direction) = 0;

  /// Appends the rows of a geoprocessing value, matching fields by name. The solve locates them.
  virtual HRESULT LoadInputClass(ServiceAreaInput input, IUnknown* value) = 0;
  /// A solve that fails is no failure here: the result tells. It shares its classes with later results.
  virtual HRESULT Solve(ComPtr<IGPTQServiceAreaSolverResult>* result) = 0;
};

}  // namespace trellion
