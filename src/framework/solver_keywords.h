/*
 * Ties the keywords of solver settings to the values that solvers keep. A table pairs texts with
 * an enumerator, a flag, a number or a small struct, so that a keyword written becomes a value and
 * a value read becomes its keyword. Where one setting is worded in several ways, there is a table
 * for each wording over the same enumeration. The tables are inline constants, so parameters and
 * solver properties share one definition.
 */
#pragma once

#include <utility>

#include "host/api/keywords.h"
#include "host/api/solver_settings.h"

// The keywords of the solvers' settings, in the order in which they are offered. Tools and property keys share them.
// Those of the U-turn policy are `kUTurnKeywords`.
namespace trellion {

/// The keywords of a setting that is on or off.
struct SwitchKeywords {
  StringView on;
  StringView off;

  // Lets a switch be passed where a plain pair of texts is taken, with the `on` text first.
  constexpr operator std::pair<StringView, StringView>() const { return {on, off}; }
};

inline constexpr SwitchKeywords kHierarchyKeywords = {u"USE_HIERARCHY", u"NO_HIERARCHY"};
inline constexpr SwitchKeywords kBestOrderKeywords = {u"FIND_BEST_ORDER", u"USE_INPUT_ORDER"};
inline constexpr SwitchKeywords kTimeWindowKeywords = {u"USE_TIMEWINDOWS", u"NO_TIMEWINDOWS"};
inline constexpr SwitchKeywords kTrimKeywords = {u"TRIM_POLYS", u"NO_TRIM_POLYS"};
inline constexpr SwitchKeywords kLineOverlapKeywords = {u"OVERLAP", u"NON_OVERLAP"};
inline constexpr SwitchKeywords kLineSplitKeywords = {u"SPLIT", u"NO_SPLIT"};
inline constexpr SwitchKeywords kSourceFieldKeywords = {u"LINES_SOURCE_FIELDS", u"NO_LINES_SOURCE_FIELDS"};

inline constexpr Keywords<TimeOfDayUsage> kTimeOfDayUsageKeywords = {
    {u"NOT_USED", TimeOfDayUsage::NotUsed},
    {u"START_TIME", TimeOfDayUsage::StartTime},
    {u"END_TIME", TimeOfDayUsage::EndTime},
};

/// Whether the dates of the input classes are in UTC.
inline constexpr Keywords<bool> kTimeZoneUsageKeywords = {{u"GEO_LOCAL", false}, {u"UTC", true}};

// Here both shapes along the network have a keyword, with and without measures.
inline constexpr Keywords<LineShapeCode> kPathShapeKeywords = {
    {u"NO_LINES", LineShapeCode::None},
    {u"STRAIGHT_LINES", LineShapeCode::Straight},
    {u"TRUE_LINES_WITH_MEASURES", LineShapeCode::AlongNetworkWithMeasures},
    {u"TRUE_LINES_WITHOUT_MEASURES", LineShapeCode::AlongNetwork},
};
// ALONG_NETWORK stands for the shape with measures, so `AlongNetwork` has no keyword in this
// table.
inline constexpr Keywords<LineShapeCode> kLineShapeKeywords = {
    {u"NO_LINES", LineShapeCode::None},
    {u"STRAIGHT_LINES", LineShapeCode::Straight},
    {u"ALONG_NETWORK", LineShapeCode::AlongNetworkWithMeasures},
};
inline constexpr Keywords<LineShapeCode> kStraightLineKeywords = {
    {u"NO_LINES", LineShapeCode::None},
    {u"STRAIGHT_LINES", LineShapeCode::Straight},
};
inline constexpr Keywords<LineShapeCode> kServiceAreaLineKeywords = {
    {u"NO_LINES", LineShapeCode::None},
    {u"TRUE_LINES", LineShapeCode::AlongNetwork},
    {u"TRUE_LINES_WITH_MEASURES", LineShapeCode::AlongNetworkWithMeasures},
};

// This table and the next two word the same enumeration, so a text has a meaning only within its
// own table: `ToFacilities` is TRAVEL_TO, TO_FACILITIES or DEMAND_TO_FACILITY.
inline constexpr Keywords<TravelDirection> kTravelFromToKeywords = {
    {u"TRAVEL_TO", TravelDirection::ToFacilities},
    {u"TRAVEL_FROM", TravelDirection::FromFacilities},
};
inline constexpr Keywords<TravelDirection> kTravelDirectionKeywords = {
    {u"TO_FACILITIES", TravelDirection::ToFacilities},
    {u"FROM_FACILITIES", TravelDirection::FromFacilities},
};
inline constexpr Keywords<TravelDirection> kDemandDirectionKeywords = {
    {u"DEMAND_TO_FACILITY", TravelDirection::ToFacilities},
    {u"FACILITY_TO_DEMAND", TravelDirection::FromFacilities},
};

/// A time of day is the time at the facilities: of leaving them, or of reaching them.
constexpr TimeOfDayUsage UsageForDirection(std::optional<TravelDirection> direction) {
  // An empty `direction` equals no enumerator, so it gives `EndTime`, as travel to the facilities
  // does.
  return direction == TravelDirection::FromFacilities ? TimeOfDayUsage::StartTime : TimeOfDayUsage::EndTime;
}

/// The stops of a route that stay in their places when the others are reordered.
struct KeptStops {
  bool first = false;
  bool last = false;

  // Comparison by value lets a pair of flags be matched with a row of `kOrderingKeywords`.
  bool operator==(const KeptStops&) const = default;
};

// The four rows cover each combination of the two flags, so every value has a keyword.
inline constexpr Keywords<KeptStops> kOrderingKeywords = {
    {u"PRESERVE_BOTH", {true, true}},
    {u"PRESERVE_FIRST", {true, false}},
    {u"PRESERVE_LAST", {false, true}},
    {u"PRESERVE_NONE", {false, false}},
};

inline constexpr Keywords<PolygonDetail> kPolygonTypeKeywords = {
    {u"NO_POLYS", PolygonDetail::None},
    {u"SIMPLE_POLYS", PolygonDetail::Simple},
    {u"DETAILED_POLYS", PolygonDetail::Detailed},
};

/// Whether the polygons are rings.
inline constexpr Keywords<bool> kNestingKeywords = {{u"RINGS", true}, {u"DISKS", false}};

/// What happens where the service areas of two facilities meet.
struct PolygonOverlap {
  bool merge = false;
  bool overlap = false;

  bool operator==(const PolygonOverlap&) const = default;
};

// Three of the four combinations have a row. With both flags set there is none, so a reader has to
// clear `overlap` when `merge` is set, as `MergeSimilarRanges` does.
inline constexpr Keywords<PolygonOverlap> kMergeKeywords = {
    {u"NO_MERGE", {.overlap = true}},
    {u"NO_OVERLAP", {}},
    {u"MERGE", {.merge = true}},
};

inline constexpr Keywords<AllocationProblem> kProblemTypeKeywords = {
    {u"MINIMIZE_IMPEDANCE", AllocationProblem::MinimizeImpedance},
    {u"MAXIMIZE_COVERAGE", AllocationProblem::MaximizeCoverage},
    {u"MAXIMIZE_CAPACITATED_COVERAGE", AllocationProblem::MaximizeCapacitatedCoverage},
    {u"MINIMIZE_FACILITIES", AllocationProblem::MinimizeFacilities},
    {u"MAXIMIZE_ATTENDANCE", AllocationProblem::MaximizeAttendance},
    {u"MAXIMIZE_MARKET_SHARE", AllocationProblem::MaximizeMarketShare},
    {u"TARGET_MARKET_SHARE", AllocationProblem::TargetMarketShare},
};

inline constexpr Keywords<DecayFunction> kDecayKeywords = {
    {u"LINEAR", DecayFunction::Linear},
    {u"POWER", DecayFunction::Power},
    {u"EXPONENTIAL", DecayFunction::Exponential},
};

// `CreateTimeUnitsParameter` has "Minutes" as its default, so that unit has to stay in this list.
inline constexpr Keywords<NetworkUnits> kTimeUnitKeywords =
    UnitKeywords({NetworkUnits::Minutes, NetworkUnits::Seconds, NetworkUnits::Hours, NetworkUnits::Days});

// Six of these ten units are repeated as texts in `CreateDistanceUnitsParameter`, which has to
// follow a change here.
inline constexpr Keywords<NetworkUnits> kDistanceUnitKeywords =
    UnitKeywords({NetworkUnits::Miles, NetworkUnits::Kilometers, NetworkUnits::Feet, NetworkUnits::Yards,
                  NetworkUnits::Meters, NetworkUnits::Inches, NetworkUnits::Centimeters, NetworkUnits::Millimeters,
                  NetworkUnits::Decimeters, NetworkUnits::NauticalMiles});

/// The weight of a penalty.
inline constexpr Keywords<double> kImportanceKeywords = {{u"High", 10}, {u"Medium", 1}, {u"Low", 0}};

}  // namespace trellion
