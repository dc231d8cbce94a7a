#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "host/api/gp_values.h"
#include "host/api/network_units.h"
#include "host/api/travel_mode.h"
#include "platform/collections.h"
#include "platform/date.h"
#include "platform/text.h"

// The settings of the solvers, as plain values. Nothing is checked when it is set: a solve refuses what it cannot use.
// Costs and cutoffs are in the units of the impedance attribute.
namespace trellion {

struct NetworkDefinition;

enum class AnalysisKind : std::int32_t {
  Route = 2,
  ServiceArea = 3,
  ClosestFacility = 4,
  CostMatrix = 5,
  VehicleRouting = 6,
  LocationAllocation = 7,
};

enum class LineShapeCode : std::int32_t { None = 0, Straight = 1, AlongNetwork = 2, AlongNetworkWithMeasures = 3 };
enum class TravelDirection : std::int32_t { FromFacilities = 0, ToFacilities = 1 };
enum class TimeOfDayUsage : std::int32_t { NotUsed = 0, StartTime = 1, EndTime = 2 };

/// Where the time of day comes from; the tools refresh it before a solve unless it is fixed.
enum class TimeOfDaySource : std::int32_t { Fixed = 0, Clock = 3, MapView = 4 };

/// Kept and reported. Searches are exact, so none of this changes an answer.
struct HierarchySettings {
  bool use = false;
  String attribute;
  /// The highest value of the attribute in each level but the last.
  std::vector<std::int32_t> level_maxima = {1, 2};
  bool levels_from_network = true;

  static auto Members(auto& self) {
    return std::tie(self.use, self.attribute, self.level_maxima, self.levels_from_network);
  }
};

/// Stands for `ISolverTimeSettings` {E9CBB341-3C3C-41A1-A660-784708288434}, its successors
/// {3D8BBAC9-2EBD-4F2F-BAFE-BF9DA41BEB80} and {67B3C0A4-7766-4DA4-B2B2-B8BE0CB8AB84}, and the source face {67202AC5}.
struct TimeSettings {
  /// Below 1 it is a time alone, and below 8 a time on a weekday, 1 being Sunday.
  Date time_of_day;
  TimeOfDayUsage usage = TimeOfDayUsage::NotUsed;
  TimeOfDaySource source = TimeOfDaySource::Fixed;
  bool is_utc = false;          ///< Of the time of day, and of a route's start time.
  bool fields_are_utc = false;  ///< Of the dates in the input classes.

  static auto Members(auto& self) {
    return std::tie(self.time_of_day, self.usage, self.source, self.is_utc, self.fields_are_utc);
  }
};

/// What all solvers share. Stands for `ISolverSettings` {5A8DC105-0E57-45C8-A01D-0188CE7F7B52} and the faces for
/// attribute parameters {F83932CF-09DE-445A-BE19-EAEE0003ECBF}, simplification {AC7C7879} and overrides {ED1ED4D3}.
struct SolverSettings {
  /// For vehicle routing the impedance is the time attribute, and the first accumulator the distance attribute.
  String impedance;
  StringArray accumulators;
  StringArray restrictions;
  UTurnPolicy u_turns = UTurnPolicy::Anywhere;
  /// One for each parameter of the network, once the solver has made a context. A null value means the default.
  std::vector<AttributeParameterValue> attribute_parameters;
  /// The mode that was applied last. The settings above may have changed since; see `CurrentTravelMode`.
  std::optional<TravelMode> travel_mode;
  HierarchySettings hierarchy;
  TimeSettings time;
  bool ignore_invalid_locations = true;
  /// How far output lines may stray from the streets.
  std::optional<Distance> simplification_tolerance;
  /// Tells the build of the network that was last solved on.
  std::int32_t network_build_hash = 0;
  /// For one solve, and never saved. May be null.
  ComPtr<IPropertySet> overrides;

  /// Null when the network has no such parameter.
  AttributeParameterValue* FindAttributeParameter(StringView attribute, StringView parameter);
  /// The impedance and then the accumulators, each once: the attributes whose totals a solve reports.
  StringArray ReportedAttributes() const;
  /// The settings as a travel mode, whether or not one was ever applied. Applying it changes nothing.
  TravelMode CurrentTravelMode() const;
  /// The attribute that the times of a timed solve go by, and so its directions unless they are given another: the
  /// first in units of time of the impedance, the travel mode's time attribute, the accumulators and the time attribute
  /// of the network's directions. Empty when none is.
  String ClockAttribute(const NetworkDefinition& network) const;

  static auto Members(auto& self) {
    return std::tie(self.impedance, self.accumulators, self.restrictions, self.u_turns, self.attribute_parameters,
                    self.travel_mode, self.hierarchy, self.time, self.ignore_invalid_locations,
                    self.simplification_tolerance, self.network_build_hash);
  }
};

// The settings of each kind of solver. `kIid` is that of the face that hands them out; see `SettingsOf`.

/// Also stands for {64D328DC-8919-47DF-BE20-E28200637413}.
struct RouteSettings {
  static constexpr Guid kIid = "584E3DC7-2ABB-4C52-A83F-28F2BE0B8A68"_guid;

  bool find_best_sequence = false;
  bool preserve_first_stop = true;
  bool preserve_last_stop = true;
  bool use_time_windows = false;
  /// Holds over the time of day.
  std::optional<Date> start_time;
  LineShapeCode line_shape = LineShapeCode::AlongNetworkWithMeasures;

  static auto Members(auto& self) {
    return std::tie(self.find_best_sequence, self.preserve_first_stop, self.preserve_last_stop, self.use_time_windows,
                    self.start_time, self.line_shape);
  }
};

struct ClosestFacilitySettings {
  static constexpr Guid kIid = "FEE6B9ED-1A0D-4D30-868D-B24F6CFC8FEB"_guid;

  TravelDirection direction = TravelDirection::ToFacilities;
  std::int32_t facility_count = 1;
  std::optional<double> cutoff;
  LineShapeCode line_shape = LineShapeCode::AlongNetworkWithMeasures;

  static auto Members(auto& self) {
    return std::tie(self.direction, self.facility_count, self.cutoff, self.line_shape);
  }
};

/// Also stands for {08F1C93F}.
struct CostMatrixSettings {
  static constexpr Guid kIid = "652A9B5B-1B75-4501-99FB-BC6452A092F7"_guid;

  std::optional<std::int32_t> destination_count;
  std::optional<double> cutoff;
  LineShapeCode line_shape = LineShapeCode::Straight;

  static auto Members(auto& self) { return std::tie(self.destination_count, self.cutoff, self.line_shape); }
};

enum class PolygonDetail : std::int32_t { None = 0, Simple = 1, Detailed = 2 };

/// Also stands for {36655616-DC8B-41E5-9AB5-B5A5AC3C8635}.
struct ServiceAreaSettings {
  static constexpr Guid kIid = "D1D76F73-4F59-472B-B72E-A92A90C621EA"_guid;

  TravelDirection direction = TravelDirection::FromFacilities;
  std::vector<double> breaks;

  PolygonDetail polygons = PolygonDetail::Simple;
  bool rings = true;
  bool merge_polygons = false;  ///< Holds over `overlap_polygons`.
  bool overlap_polygons = true;
  bool trim_polygons = true;
  Distance trim_distance = {100, LinearUnits::Meters};
  StringArray excluded_sources;

  LineShapeCode line_shape = LineShapeCode::None;
  bool overlap_lines = true;
  bool split_lines_at_breaks = true;
  bool include_source_fields = true;

  static auto Members(auto& self) {
    return std::tie(self.direction, self.breaks, self.polygons, self.rings, self.merge_polygons, self.overlap_polygons,
                    self.trim_polygons, self.trim_distance, self.excluded_sources, self.line_shape, self.overlap_lines,
                    self.split_lines_at_breaks, self.include_source_fields);
  }
};

enum class AllocationProblem : std::int32_t {
  MinimizeImpedance = 0,
  MaximizeCoverage = 1,
  MinimizeFacilities = 2,
  MaximizeAttendance = 3,
  MaximizeMarketShare = 4,
  TargetMarketShare = 5,
  MaximizeCapacitatedCoverage = 6,
};

enum class DecayFunction : std::int32_t { Linear = 0, Power = 1, Exponential = 2 };

/// Also stands for {954E8E9A-60A3-4F20-B052-9E39E7A77347}.
struct LocationAllocationSettings {
  static constexpr Guid kIid = "51B22EED-7A65-4037-B2B9-8BCFE354E4C5"_guid;

  TravelDirection direction = TravelDirection::FromFacilities;
  AllocationProblem problem = AllocationProblem::MinimizeImpedance;
  std::int32_t facility_count = 1;
  std::optional<double> cutoff;
  DecayFunction decay = DecayFunction::Linear;
  double decay_parameter = 1;
  double target_market_share = 10;  ///< In percent.
  double capacity = 1;
  LineShapeCode line_shape = LineShapeCode::Straight;

  static auto Members(auto& self) {
    return std::tie(self.direction, self.problem, self.facility_count, self.cutoff, self.decay, self.decay_parameter,
                    self.target_market_share, self.capacity, self.line_shape);
  }
};

struct VehicleRoutingSettings {
  static constexpr Guid kIid = "1AE9AA35-D121-4523-AED1-7D25DCABC3FC"_guid;

  /// The units of the durations and distances in the classes.
  NetworkUnits time_units = NetworkUnits::Minutes;
  NetworkUnits distance_units = NetworkUnits::Miles;
  /// The day of the times that come without one.
  Date default_date;
  std::int32_t capacity_count = 1;
  double time_window_factor = 1;
  double excess_transit_factor = 1;
  LineShapeCode line_shape = LineShapeCode::AlongNetworkWithMeasures;

  static auto Members(auto& self) {
    return std::tie(self.time_units, self.distance_units, self.default_date, self.capacity_count,
                    self.time_window_factor, self.excess_transit_factor, self.line_shape);
  }
};

}  // namespace trellion
