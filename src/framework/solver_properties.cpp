/*
 * Makes the settings of a solver readable and writable by key, as variants. A table that is built
 * once holds the rows, each with a key, a test of whether it applies to a solver, and a conversion
 * between variant and setting. A caller looks up a row for its solver and then calls the read or
 * write half with a `BoundSolver`, which carries the solver and the context of its analysis.
 * `Property` and `Through` build the plain rows, `OfNetwork` adds a check of names against the
 * network, and separate functions serve settings that depend on each other.
 */
#include "src/framework/solver_properties.h"

#include <algorithm>
#include <type_traits>

#include "src/framework/network_attributes.h"

namespace trellion {
namespace {

using namespace conversion;
using Group = SolverProperty::Group;
using Snapshot = SolverProperty::Snapshot;

/// Null for the settings of another kind of solver.
template <class Settings>
Settings* Find(INetworkSolver& solver) {
  // This branch and the next two give the address of settings that every solver has, so their rows
  // apply to any solver.
  if constexpr (std::is_same_v<Settings, SolverSettings>) {
    return &solver.Settings();
  } else if constexpr (std::is_same_v<Settings, HierarchySettings>) {
    return &solver.Settings().hierarchy;
  } else if constexpr (std::is_same_v<Settings, TimeSettings>) {
    return &solver.Settings().time;
  } else {
    // The one branch that can give null, which is what `applies_to` tests.
    return SettingsOf<Settings>(solver);
  }
}

template <class Settings>
constexpr Group GroupOf() {
  // The hierarchy counts as common because it is part of every solver's settings. Time has a group
  // of its own, and what remains is `Kind`, which `IsOfKnownKind` looks for.
  if (std::is_same_v<Settings, SolverSettings> || std::is_same_v<Settings, HierarchySettings>) return Group::Common;
  return std::is_same_v<Settings, TimeSettings> ? Group::Time : Group::Kind;
}

/// A property of the solvers that have `Settings`, which may touch any of their settings.
template <class Settings>
SolverProperty Property(StringView key, Conversion<BoundSolver> access, Snapshot snapshot = Snapshot::Flattened) {
  // The accessors of a row dereference what `Find` gives without a test, so `applies_to` has to
  // hold for a solver before `read` or `write` is called with it. `FindSolverProperty` sees to
  // that.
  return {key, GroupOf<Settings>(), [](INetworkSolver& solver) { return Find<Settings>(solver) != nullptr; },
          std::move(access), snapshot};
}

/// Applies a conversion to what `get` takes from a solver, and has `put` store what was written.
template <class T>
Conversion<BoundSolver> Through(const Conversion<T>& conversion,
                                std::type_identity_t<std::function<T(INetworkSolver&)>> get,
                                std::type_identity_t<std::function<void(INetworkSolver&, T)>> put) {
  // Each half holds only what it calls: the table of properties is made as a command first reads a solver's, and with
  // a copy of the whole conversion, keywords and all, in each half that took 0.58 M instructions rather than 0.30 M.
  Conversion<BoundSolver> access{
      .read = [read = conversion.read, get](const BoundSolver& bound) { return read(get(bound.solver)); },
      .keywords = conversion.keywords,
  };
  // Without a write half the property is read-only, and the empty function makes
  // `SolverPropertyKeys` leave its key out of the writable ones.
  if (!conversion.write) return access;
  access.write = [write = conversion.write, get = std::move(get), put = std::move(put)](const Variant& value,
                                                                                        BoundSolver& bound) {
    // The conversion works on a copy of the present setting, so a write that fails half way leaves
    // the solver as it was.
    T setting = get(bound.solver);
    const HRESULT result = write(value, setting);
    // Only S_OK stores. Any other code, even another success code, goes back to the caller with
    // nothing changed.
    if (result == S_OK) put(bound.solver, std::move(setting));
    return result;
  };
  return access;
}

/// A property that is one setting.
template <class Settings, class T>
SolverProperty Property(StringView key, T Settings::*member, const Conversion<T>& conversion,
                        Snapshot snapshot = Snapshot::Flattened) {
  // The pointer to the member is all that is captured, and the solver comes with each call, so one
  // row serves many solvers.
  const auto get = [member](INetworkSolver& solver) { return Find<Settings>(solver)->*member; };
  const auto put = [member](INetworkSolver& solver, T value) { Find<Settings>(solver)->*member = std::move(value); };
  return Property<Settings>(key, Through(conversion, get, put), snapshot);
}

/// The network of the solver's analysis whose names it must keep to. None for a solver without an analysis, nor for a
/// routing service, which knows attributes that it does not list.
const NetworkDefinition* NetworkOf(const BoundSolver& bound) {
  // Null means that names go unchecked. Callers take it as leave to skip the check, not as a
  // failure.
  if (!bound.context) return nullptr;
  const NetworkDefinition& network = bound.context->NetworkElement()->Definition();
  return network.type == NetworkType::Service ? nullptr : &network;
}

/// The names that a property takes from the network, and what a name of them is called.
struct NetworkNames {
  // Called at each write, so the names are those that the network has then, not those of the time
  // when the table was made.
  StringArray (*offered)(const NetworkDefinition& network);
  StringView kind;
};

// Fixes the usage, so that the list fits the one-argument form of `NetworkNames::offered`.
// Impedance and accumulators both draw on it.
StringArray CostAttributes(const NetworkDefinition& network) {
  return GetNetworkAttributeNameList(network, AttributeUsage::Cost);
}

StringArray RestrictionAttributes(const NetworkDefinition& network) {
  return GetNetworkAttributeNameList(network, AttributeUsage::Restriction);
}

StringArray TravelModes(const NetworkDefinition& network) { return GetTravelModeNameList(network); }

/// The names of a value that is one text or a list of them.
StringArray NamesIn(const Variant& value) {
  // An array gives its items and a single text gives one name. An empty text or another kind of
  // value gives none, so it is left to the write itself to take or refuse it.
  if (const auto list = value.Object<IStringArray>()) return list->Items();
  return value.IsText() && !value.Text().empty() ? StringArray{value.Text()} : StringArray();
}

/// Refuses a name that the network lacks, as the tools do, since every later solve would fail on it.
SolverProperty OfNetwork(SolverProperty property, NetworkNames names) {
  // The property's own write moves into the new one, which calls it once the names have passed.
  // The property must have a write half: with the wrapper a read-only one would look writable, and
  // a write would call an empty function.
  property.access.write = [write = std::move(property.access.write), names](const Variant& value,
                                                                            BoundSolver& bound) {
    // The check runs before the setting is touched, so a refused list leaves the old one in place.
    if (const NetworkDefinition* network = NetworkOf(bound))
      RETURN_IF_FAILED(CheckOfferedNames(NamesIn(value), names.offered(*network), names.kind));
    return write(value, bound);
  };
  return property;
}

// The properties that are not simply one setting.

Variant ReadSolverName(const BoundSolver& bound) { return bound.solver.Name(); }

Variant ReadLevelCount(const BoundSolver& bound) {
  // The settings hold one maximum fewer than there are levels: two maxima give 3, and none give 1.
  return static_cast<std::int32_t>(bound.solver.Settings().hierarchy.level_maxima.size() + 1);
}

Variant ReadLevelMaxima(const BoundSolver& bound) {
  return MakeLongArray(bound.solver.Settings().hierarchy.level_maxima);
}

Variant ReadTravelMode(const BoundSolver& bound) {
  const SolverSettings& settings = bound.solver.Settings();
  return settings.travel_mode ? MakeTravelMode(settings.CurrentTravelMode()) : Variant::Null();
}

/// A mode is written out in full, or named by the network.
HRESULT ApplyTravelMode(const Variant& value, BoundSolver& bound) {
  // A value may be a mode object, the name of a mode or the full text of one. The object is taken
  // first, and is replaced below if the value also has text.
  ComPtr<ITravelMode> mode = value.Object<ITravelMode>();
  const NetworkDefinition* network = NetworkOf(bound);
  const String text(Trim(value.Text()));
  // A text that opens with a brace, after any spaces, is a mode written out in full and is parsed
  // below. So is any text when there is no network to look names up in.
  if (network && !text.empty() && !text.starts_with(u'{')) {
    RETURN_IF_FAILED(CheckOfferedNames({&text, 1}, TravelModes(*network), u"travel mode"));
    // The check has to come first, because the pointer from `FindTravelMode` is dereferenced and
    // is null for a name that the network lacks.
    return bound.solver.ApplyTravelMode(bound.context, *network->FindTravelMode(text));
  }
  if (!value.Text().empty()) {
    RETURN_IF_FAILED(Create(clsid::kTravelMode, &mode));
    RETURN_IF_FAILED(mode->FromText(value.Text()));
  }
  // A value with neither an object nor a text changes nothing and succeeds.
  return mode ? bound.solver.ApplyTravelMode(bound.context, mode->Mode()) : S_OK;
}

Variant ReadTimeOfDay(const BoundSolver& bound) {
  const TimeSettings& time = bound.solver.Settings().time;
  // A date may still be stored while the time is not in use, so the usage decides what is read.
  return time.usage == TimeOfDayUsage::NotUsed ? Variant::Null() : time.time_of_day;
}

HRESULT WriteTimeOfDay(const Variant& value, BoundSolver& bound) {
  TimeSettings& time = bound.solver.Settings().time;
  // Clearing the time only switches its usage off. The stored date stays, and `ReadTimeOfDay`
  // hides it.
  if (!value.HasValue()) return Return(&time.usage, TimeOfDayUsage::NotUsed);
  // The date is dereferenced on the next line, so any other type has to stop here, a date written
  // as text included.
  if (value.Type() != VT_DATE) return E_INVALIDARG;
  time.time_of_day = *value.ToDate();
  // A usage that is already set is kept, so a new date does not turn an `EndTime` into a
  // `StartTime`.
  if (time.usage != TimeOfDayUsage::NotUsed) return S_OK;
  const auto* area = SettingsOf<ServiceAreaSettings>(bound.solver);
  // The first date needs a usage. For a service area it follows the direction, so travel to the
  // facilities gives `EndTime`, while other solvers get `StartTime`.
  return Return(&time.usage, area ? UsageForDirection(area->direction) : TimeOfDayUsage::StartTime);
}

// Joins two flags into one property. A route that keeps its first stop but not its last reads as
// PRESERVE_FIRST, and writing PRESERVE_LAST clears the first flag and sets the last.
Conversion<BoundSolver> OrderingType() {
  const auto get = [](INetworkSolver& solver) {
    const RouteSettings& route = *Find<RouteSettings>(solver);
    return KeptStops{route.preserve_first_stop, route.preserve_last_stop};
  };
  return Through(conversion::Keyword(kOrderingKeywords), get, [](INetworkSolver& solver, KeptStops kept) {
    RouteSettings& route = *Find<RouteSettings>(solver);
    route.preserve_first_stop = kept.first;
    route.preserve_last_stop = kept.last;
  });
}

Conversion<BoundSolver> MergeSimilarRanges() {
  const auto get = [](INetworkSolver& solver) {
    const ServiceAreaSettings& area = *Find<ServiceAreaSettings>(solver);
    // Merging hides overlap, because no keyword stands for both. With both flags set in the solver
    // this gives `{true, false}`, which reads as MERGE.
    return PolygonOverlap{area.merge_polygons, !area.merge_polygons && area.overlap_polygons};
  };
  return Through(conversion::Keyword(kMergeKeywords), get, [](INetworkSolver& solver, PolygonOverlap meeting) {
    ServiceAreaSettings& area = *Find<ServiceAreaSettings>(solver);
    // Both flags are stored, so MERGE also switches overlap off, and NO_OVERLAP switches off both.
    area.merge_polygons = meeting.merge;
    area.overlap_polygons = meeting.overlap;
  });
}

/// A time of day that is in use stays the time at the facilities.
Conversion<BoundSolver> ServiceAreaDirection() {
  const auto get = [](INetworkSolver& solver) { return Find<ServiceAreaSettings>(solver)->direction; };
  return Through(conversion::Keyword(kTravelFromToKeywords), get,
                 [](INetworkSolver& solver, TravelDirection direction) {
                   Find<ServiceAreaSettings>(solver)->direction = direction;
                   TimeOfDayUsage& usage = solver.Settings().time.usage;
                   // With a time in use, a change from `ToFacilities` to `FromFacilities` turns
                   // `EndTime` into `StartTime`. `NotUsed` is left alone, so that a change of
                   // direction does not bring a time into use.
                   if (usage != TimeOfDayUsage::NotUsed) usage = UsageForDirection(direction);
                 });
}

// A key may stand in several rows if they are for different kinds of solver, as "TravelDirection"
// does with its different keywords. Two rows that apply to one solver must not share a key, since
// the look-up stops at the first. Two keys may share a setting: "TimeWindowViolationPenaltyFactor"
// and its "Value" twin both reach `time_window_factor`, one through keywords and one as a number.
// A conversion without a write half, such as `{ReadSolverName}`, makes a row read-only.
std::vector<SolverProperty> MakeProperties() {
  using conversion::Keyword;
  using Common = SolverSettings;
  using Route = RouteSettings;
  using Closest = ClosestFacilitySettings;
  using Area = ServiceAreaSettings;
  using Matrix = CostMatrixSettings;
  using Fleet = VehicleRoutingSettings;
  using Allocation = LocationAllocationSettings;
  using enum LineShapeCode;
  const auto any_lines = LineShape({AlongNetwork, AlongNetworkWithMeasures, Straight, None});
  // For cost matrices and location-allocation, whose lines do not follow the network.
  const auto straight_lines = LineShape({Straight, None});
  // Service areas take no straight lines, and they have keywords of their own, such as TRUE_LINES.
  const auto area_lines = LineShape({AlongNetwork, AlongNetworkWithMeasures, None}, kServiceAreaLineKeywords);

  // The numbers keep the rules of the tools that make the layers.
  return {
      Property<Common>(u"TQ_FUNC_APPLY_TRAVEL_MODE", {.write = ApplyTravelMode}, Snapshot::Never),
      OfNetwork(Property(u"Impedance", &Common::impedance, ExactText()), {CostAttributes, u"cost attribute"}),
      OfNetwork(Property(u"Restrictions", &Common::restrictions, Names()),
                {RestrictionAttributes, u"restriction attribute"}),
      Property(u"UTurns", &Common::u_turns, Keyword(kUTurnKeywords)),
      OfNetwork(Property(u"Accumulators", &Common::accumulators, Names()), {CostAttributes, u"cost attribute"}),
      Property(u"IgnoreInvalidLocations", &Common::ignore_invalid_locations, ExactFlag()),
      Property<Common>(u"SolverName", {ReadSolverName}),
      Property(u"UseHierarchy", &HierarchySettings::use, Switch(kHierarchyKeywords)),
      Property(u"HierarchyAttribute", &HierarchySettings::attribute, ReadOnly<String>()),
      Property<Common>(u"HierarchyLevelCount", {ReadLevelCount}),
      Property<Common>(u"MaxValueForHierarchy", {ReadLevelMaxima}),
      Property(u"NetworkBuildHash", &Common::network_build_hash, ExactLong()),
      Property<Common>(u"TravelMode", {ReadTravelMode}),

      Property(u"FindBestSequence", &Route::find_best_sequence, Switch(kBestOrderKeywords)),
      Property<Route>(u"OrderingType", OrderingType()),
      Property(u"UseTimeWindows", &Route::use_time_windows, Switch(kTimeWindowKeywords)),
      Property(u"StartTime", &Route::start_time, OptionalDate()),
      Property(u"RoutesShape", &Route::line_shape, any_lines),

      Property(u"TravelDirection", &Closest::direction, Keyword(kTravelFromToKeywords)),
      Property(u"DefaultTargetFacilityCount", &Closest::facility_count, Keeping(AnyLong(), kAboveZero)),
      Property(u"DefaultCutoff", &Closest::cutoff, Keeping(OptionalNumber(), kAboveZero)),
      Property(u"CFRoutesShape", &Closest::line_shape, any_lines),

      Property<Area>(u"TravelDirection", ServiceAreaDirection()),
      Property(u"DefaultBreaks", &Area::breaks, Keeping(Numbers(), kBreakAboveZero)),
      Property(u"ServiceAreaLines", &Area::line_shape, area_lines),
      Property(u"ServiceAreaLinesType", &Area::overlap_lines, Switch(kLineOverlapKeywords)),
      Property(u"SplitLinesAtBreaks", &Area::split_lines_at_breaks, Switch(kLineSplitKeywords)),
      Property(u"ServiceAreaPolygons", &Area::polygons, Keyword(kPolygonTypeKeywords)),
      Property(u"ServiceAreaPolygonType", &Area::rings, Switch(kNestingKeywords)),
      Property<Area>(u"MergeSimilarRanges", MergeSimilarRanges()),
      OfNetwork(Property(u"ExclusionSources", &Area::excluded_sources, Names()),
                {GetEdgeSourceNameList, u"source of edges"}),
      Property(u"TrimPolygons", &Area::trim_polygons, Switch(kTrimKeywords)),
      Property(u"TrimDistance", &Area::trim_distance, Keeping(DistanceText(), kAboveZero)),
      Property(u"IncludeNetworkSourceFields", &Area::include_source_fields, Switch(kSourceFieldKeywords)),

      Property(u"DefaultTargetDestinationCount", &Matrix::destination_count, Keeping(OptionalCount(), kAboveZero),
               Snapshot::AsRead),
      Property(u"DefaultCutoff", &Matrix::cutoff, Keeping(OptionalNumber(), kAboveZero)),
      Property(u"ODLinesShape", &Matrix::line_shape, straight_lines),

      Property(u"TimeFieldUnits", &Fleet::time_units, Units(kTimeUnitKeywords)),
      Property(u"DistanceFieldUnits", &Fleet::distance_units, Units(kDistanceUnitKeywords)),
      Property(u"DefaultDate", &Fleet::default_date, DateOrZero()),
      Property(u"CapacityCount", &Fleet::capacity_count, Keeping(AnyLong(), kAboveZero)),
      Property(u"TimeWindowViolationPenaltyFactor", &Fleet::time_window_factor, Importance()),
      Property(u"TimeWindowViolationPenaltyFactorValue", &Fleet::time_window_factor, AnyDouble()),
      Property(u"ExcessTransitTimePenaltyFactor", &Fleet::excess_transit_factor, Importance()),
      Property(u"ExcessTransitTimePenaltyFactorValue", &Fleet::excess_transit_factor, AnyDouble()),
      Property(u"VRPRoutesShape", &Fleet::line_shape, any_lines),

      Property(u"TravelDirection", &Allocation::direction, Keyword(kDemandDirectionKeywords)),
      Property(u"ProblemType", &Allocation::problem, Keyword(kProblemTypeKeywords)),
      Property(u"DefaultTargetFacilityCount", &Allocation::facility_count, Keeping(AnyLong(), kAboveZero)),
      Property(u"DefaultCutoff", &Allocation::cutoff, Keeping(OptionalNumber(), kAboveZero)),
      Property(u"ImpedanceTransformation", &Allocation::decay, Keyword(kDecayKeywords)),
      Property(u"ImpedanceParameter", &Allocation::decay_parameter, Number()),
      Property(u"TargetMarketShare", &Allocation::target_market_share, Keeping(Number(), kMarketShare)),
      Property(u"DefaultCapacity", &Allocation::capacity, Keeping(Number(), kAboveZero)),
      Property(u"LALinesShape", &Allocation::line_shape, straight_lines),

      Property<TimeSettings>(u"TimeOfDay", {ReadTimeOfDay, WriteTimeOfDay}),
      Property(u"TimeZoneUsage", &TimeSettings::is_utc, TimeZoneUsage()),
      Property(u"TimeZoneUsageForTimeFields", &TimeSettings::fields_are_utc, TimeZoneUsage()),
      Property(u"TimeOfDayUsage", &TimeSettings::usage, Keyword(kTimeOfDayUsageKeywords),
               Snapshot::ClosestFacilityOnly),
  };
}

}  // namespace

std::span<const SolverProperty> SolverProperties() {
  // Built at the first call and not changed afterwards, so the span, and pointers to rows from
  // `FindSolverProperty`, stay valid while the program runs.
  static const std::vector<SolverProperty> properties = MakeProperties();
  return properties;
}

const SolverProperty* FindSolverProperty(INetworkSolver& solver, StringView key) {
  for (const SolverProperty& property : SolverProperties()) {
    // The key alone does not settle the row: "DefaultCutoff" has one each for closest facility,
    // cost matrix and location-allocation solvers. Letter case counts. Null comes back for an
    // unknown key and for one that belongs to another kind of solver.
    if (property.key == key && property.applies_to(solver)) return &property;
  }
  return nullptr;
}

StringArray SolverPropertyKeys(INetworkSolver& solver, bool writable) {
  StringArray keys;
  for (const SolverProperty& property : SolverProperties()) {
    // A row may have one half only: "TQ_FUNC_APPLY_TRAVEL_MODE" is listed just among the writable
    // keys, and "SolverName" just among the readable ones.
    const bool can = writable ? static_cast<bool>(property.access.write) : static_cast<bool>(property.access.read);
    // Keys come in the order of the table, and a key already listed is not added again.
    if (can && property.applies_to(solver) && !std::ranges::count(keys, property.key)) keys.emplace_back(property.key);
  }
  return keys;
}

bool IsOfKnownKind(INetworkSolver& solver) {
  return std::ranges::any_of(SolverProperties(), [&](const SolverProperty& property) {
    // Rows of the common and time groups apply to every solver, so they prove nothing about its
    // kind. One row of the `Kind` group that applies is enough.
    return property.group == Group::Kind && property.applies_to(solver);
  });
}

}  // namespace trellion
