/*
 * Turns an opened layer into the named parameters of one job request, in two passes over the same
 * request. The first sends the travel mode, units, time of day and other settings that the kinds
 * share, then branches to the parameters of the layer's own kind. The second sends the rows of its
 * classes as JSON record sets, with the barriers after the kind's own inputs. Keyword tables
 * translate enumerations into the texts that are sent. Nothing is undone on failure, so a request
 * that either pass has failed on must not be submitted.
 */
#include "src/solve/service/job_inputs.h"

#include <algorithm>

#include "platform/format.h"
#include "src/framework/directions_settings.h"
#include "src/framework/solver_keywords.h"

namespace trellion {
namespace {

namespace named = analysis_class;

// No entry stands for a time that is not used, so the caller tests for that usage before it looks
// here.
constexpr Keywords<TimeOfDayUsage> kTimeUsages = {{u"Start Time", TimeOfDayUsage::StartTime},
                                                  {u"End Time", TimeOfDayUsage::EndTime}};
// The flags are first and last, in that order, and must stay in step with the pair that
// AddRouteJobParameters builds. All four combinations are listed, so the lookup there finds a text
// for any route.
constexpr Keywords<KeptStops> kTerminalStops = {
    {u"Preserve First and Last", {true, true}},
    {u"Preserve First", {true, false}},
    {u"Preserve Last", {false, true}},
    {u"Preserve None", {false, false}},
};
// The order matters, as KeywordOrFirst falls back on the first entry: a route's shape without a
// keyword is sent as "None".
constexpr Keywords<LineShapeCode> kRouteShapes = {
    {u"None", LineShapeCode::None},
    {u"Straight Line", LineShapeCode::Straight},
    {u"True Shape", LineShapeCode::AlongNetwork},
    {u"True Shape with Measures", LineShapeCode::AlongNetworkWithMeasures},
};
// The same two directions as for demand points, but worded for incidents. Each task is sent its
// own wording only.
constexpr Keywords<TravelDirection> kIncidentDirections = {{u"Facility to Incident", TravelDirection::FromFacilities},
                                                           {u"Incident to Facility", TravelDirection::ToFacilities}};
constexpr Keywords<TravelDirection> kDemandDirections = {{u"Facility to Demand", TravelDirection::FromFacilities},
                                                         {u"Demand to Facility", TravelDirection::ToFacilities}};
// A problem that is not listed is sent as "Minimize Impedance", so a new entry belongs below that
// one.
constexpr Keywords<AllocationProblem> kProblems = {
    {u"Minimize Impedance", AllocationProblem::MinimizeImpedance},
    {u"Maximize Coverage", AllocationProblem::MaximizeCoverage},
    {u"Minimize Facilities", AllocationProblem::MinimizeFacilities},
    {u"Maximize Attendance", AllocationProblem::MaximizeAttendance},
    {u"Maximize Market Share", AllocationProblem::MaximizeMarketShare},
    {u"Target Market Share", AllocationProblem::TargetMarketShare},
    {u"Maximize Capacitated Coverage", AllocationProblem::MaximizeCapacitatedCoverage},
};
constexpr Keywords<DecayFunction> kDecayModels = {
    {u"Linear", DecayFunction::Linear},
    {u"Power", DecayFunction::Power},
    {u"Exponential", DecayFunction::Exponential},
};

/// A value without a keyword takes the table's first.
template <class T>
StringView KeywordOrFirst(const Keywords<T>& keywords, T value) {
  // An empty text means that the table lacks the value. The fallback reads the first entry
  // unchecked, so a table must have at least one.
  const StringView keyword = keywords.TextOf(value);
  return keyword.empty() ? keywords.begin()->text : keyword;
}

// Leaves the key out altogether for a value without a keyword, where KeywordOrFirst would send
// another value in its place.
template <class T>
void AddIfKnown(WebRequest& request, StringView key, const Keywords<T>& keywords, T value) {
  if (const StringView keyword = keywords.TextOf(value); !keyword.empty()) request.Add(key, keyword);
}

/// In milliseconds, cut to whole seconds. The service reads the clock value as UTC, so no zone conversion is applied.
String TimeOfDayNumber(Date date) {
  const std::chrono::milliseconds exact(ToUnixMilliseconds(ToWeekdayOnlyDate(date)));
  // Floor rounds down for times before 1970 as well: 1500 becomes 1000, and -1500 becomes -2000,
  // where an integer division would give -1000.
  return ToString(std::chrono::milliseconds(std::chrono::floor<std::chrono::seconds>(exact)).count());
}

/// A route's start time goes without a zone, and would be taken for a local one. One in UTC is the time of day too.
TimeSettings TimeToSend(const ServiceLayer& layer) {
  // A copy, so that the changes below stay out of the layer's settings.
  TimeSettings time = layer.Settings().time;
  if (layer.Kind() != AnalysisKind::Route || time.usage != TimeOfDayUsage::NotUsed || !time.is_utc) return time;
  if (const std::optional<Date>& start = layer.Own<RouteSettings>().start_time) {
    time.time_of_day = *start;
    // With the usage set, AddJobSettingParameters sends the time zone beside the time, which
    // AddRouteJobParameters alone does not.
    time.usage = TimeOfDayUsage::StartTime;
  }
  return time;
}

// Shared by routes and closest facilities. The route data asked for here is the output that
// ImportRouteDataDirections reads once the job is done.
HRESULT AddDirectionsParameters(const ServiceLayer& layer, WebRequest& request) {
  request.Add(u"populate_directions", true).Add(u"save_route_data", true);
  DirectionsTexts directions;
  RETURN_IF_FAILED(GetDirectionsAgentSettings(*layer.analysis, false, &directions));
  request.Add(u"directions_language", directions.language);
  request.Add(u"directions_distance_units", directions.length_units);
  request.Add(u"directions_style_name", directions.style_name);
  return S_OK;
}

HRESULT AddRouteJobParameters(const ServiceLayer& layer, WebRequest& request) {
  const auto& route = layer.Own<RouteSettings>();
  request.Add(u"reorder_stops_to_find_optimal_routes", route.find_best_sequence);
  // The ends matter only when the service may reorder the stops. With a fixed order, the key is
  // left out.
  if (route.find_best_sequence)
    request.Add(u"preserve_terminal_stops",
                kTerminalStops.TextOf({route.preserve_first_stop, route.preserve_last_stop}));
  // The key may be there already; the start time comes second, and holds.
  if (route.start_time) request.Add(u"time_of_day", TimeOfDayNumber(*route.start_time));
  request.Add(u"route_shape", KeywordOrFirst(kRouteShapes, route.line_shape));
  RETURN_IF_FAILED(AddDirectionsParameters(layer, request));
  request.Add(u"use_time_windows", route.use_time_windows);
  return S_OK;
}

HRESULT AddServiceAreaJobParameters(const ServiceAreaSettings& area, WebRequest& request) {
  String breaks;
  // A fixed form for each break: 7.5 is sent as 7.500000.
  const auto with_six_decimals = [](double value) { return Format(u"%f", value); };
  RETURN_IF_FAILED(BreaksText(area, with_six_decimals, &breaks));
  request.Add(u"break_values", breaks).Add(u"break_units", u"Minutes");
  request.Add(u"travel_direction", DirectionKeyword(area));
  request.Add(u"polygons_for_multiple_facilities", MultipleFacilitiesKeyword(area));
  request.Add(u"polygon_overlap_type", NestingKeyword(area));
  // The parameter is a yes or no, which cannot say that no polygons are wanted, so it is left out
  // in that case.
  if (area.polygons != PolygonDetail::None) request.Add(u"detailed_polygons", area.polygons == PolygonDetail::Detailed);
  request.Add(u"polygon_trim_distance", DistanceToJson(area.trim_distance));
  return S_OK;
}

// The cap on the route shape works through std::min, so it needs the enumeration to rank the shape
// with measures above the one without. "True Shape with Measures" then goes out as "True Shape".
HRESULT AddClosestFacilityJobParameters(const ServiceLayer& layer, WebRequest& request) {
  const auto& search = layer.Own<ClosestFacilitySettings>();
  request.Add(u"number_of_facilities_to_find", search.facility_count);
  // An unset cutoff leaves the key out, since a zero would read as a limit of its own.
  if (search.cutoff) request.Add(u"cutoff", *search.cutoff);
  AddIfKnown(request, u"travel_direction", kIncidentDirections, search.direction);
  // This task draws no measures.
  AddIfKnown(request, u"route_shape", kRouteShapes, std::min(search.line_shape, LineShapeCode::AlongNetwork));
  return AddDirectionsParameters(layer, request);
}

HRESULT AddLocationAllocationJobParameters(const LocationAllocationSettings& siting, WebRequest& request) {
  using enum AllocationProblem;
  request.Add(u"problem_type", KeywordOrFirst(kProblems, siting.problem));
  // These two problems work out the number of facilities themselves, so no count is sent for them.
  if (siting.problem != MinimizeFacilities && siting.problem != TargetMarketShare)
    request.Add(u"number_of_facilities_to_find", siting.facility_count);
  if (siting.cutoff) request.Add(u"default_measurement_cutoff", *siting.cutoff);
  if (siting.problem == MaximizeCapacitatedCoverage) request.Add(u"default_capacity", siting.capacity);
  if (siting.problem == TargetMarketShare) request.Add(u"target_market_share", siting.target_market_share);
  request.Add(u"measurement_transformation_model", KeywordOrFirst(kDecayModels, siting.decay));
  // A linear decay has no parameter to set; the power and exponential ones do.
  if (siting.decay != DecayFunction::Linear) request.Add(u"measurement_transformation_factor", siting.decay_parameter);
  AddIfKnown(request, u"travel_direction", kDemandDirections, siting.direction);
  request.Add(u"allocation_line_shape", StraightLineKeyword(siting.line_shape));
  return S_OK;
}

// One class of the layer and the key that its rows are sent under. The views do not own their
// text, so they must refer to constants or literals.
struct ClassParameter {
  StringView class_name;
  StringView key;
  // From the layer's field names to the service's, the opposite way to OutputClass. The job
  // results turn the same maps round.
  FieldRenameMap renames = {};
};

// The order of the list is the order of the keys in the request. An empty list marks a kind that
// cannot be sent, and AddJobClassParameters turns it into E_INVALIDARG.
std::vector<ClassParameter> OwnClassParameters(const ServiceLayer& layer) {
  switch (layer.Kind()) {
    case AnalysisKind::Route:
      return {{named::kStops, u"stops", layer.OwnCosts()}};
    case AnalysisKind::ServiceArea:
      return {{named::kFacilities, u"facilities"}};
    case AnalysisKind::ClosestFacility:
      return {{named::kIncidents, u"incidents", layer.OwnCosts()},
              {named::kFacilities, u"facilities", layer.OwnCosts()}};
    case AnalysisKind::LocationAllocation:
      return {{named::kFacilities, u"facilities"}, {named::kDemandPoints, u"demand_points", layer.DemandCutoffs()}};
    default:
      return {};
  }
}

/// S_FALSE for a class without rows.
HRESULT MakeRecordSetJson(const ServiceLayer& layer, const ClassParameter& parameter, String* json) {
  ComPtr<ITable> records;
  RETURN_IF_FAILED(layer.ReadClass(parameter.class_name, parameter.renames, &records));
  return records ? RecordSetToJson(*records, json) : S_FALSE;
}

HRESULT AddClassRecordSetParameter(const ServiceLayer& layer, const ClassParameter& parameter, WebRequest& request) {
  String json;
  const HRESULT made = MakeRecordSetJson(layer, parameter, &json);
  // Tested against S_OK and not with SUCCEEDED, since S_FALSE is a success code too and would add
  // an empty text.
  if (made == S_OK) request.Add(parameter.key, std::move(json));
  return made;
}

}  // namespace

HRESULT AddJobSettingParameters(const ServiceLayer& layer, WebRequest& request) {
  const ComPtr<ITravelMode> mode = MakeTravelMode(layer.mode);
  if (!mode) return E_UNEXPECTED;
  request.Add(u"travel_mode", mode->ToText());
  const NetworkUnits units = layer.units.impedance;
  // The second argument follows the dimension of the impedance: a distance goes with Kilometers,
  // all else with Minutes.
  request.Add(u"measurement_units", UnitsKeyword(units, IsDistance(units) ? u"Kilometers" : u"Minutes"));

  const SolverSettings& settings = layer.Settings();
  // Works on what TimeToSend returns and not on the stored settings, so that a route's start time
  // in UTC passes here too.
  if (const TimeSettings time = TimeToSend(layer); time.usage != TimeOfDayUsage::NotUsed) {
    AddIfKnown(request, u"time_of_day_usage", kTimeUsages, time.usage);
    request.Add(u"time_of_day", TimeOfDayNumber(time.time_of_day));
    request.Add(u"time_zone_for_time_of_day", TimeZoneKeyword(time));
  }
  request.Add(u"use_hierarchy", settings.hierarchy.use).Add(u"uturn_at_junctions", UTurnKeyword(settings.u_turns));

  switch (layer.Kind()) {
    case AnalysisKind::Route:
      return AddRouteJobParameters(layer, request);
    case AnalysisKind::ServiceArea:
      return AddServiceAreaJobParameters(layer.Own<ServiceAreaSettings>(), request);
    case AnalysisKind::ClosestFacility:
      return AddClosestFacilityJobParameters(layer, request);
    case AnalysisKind::LocationAllocation:
      return AddLocationAllocationJobParameters(layer.Own<LocationAllocationSettings>(), request);
    default:
      return E_INVALIDARG;
  }
}

HRESULT AddJobClassParameters(const ServiceLayer& layer, WebRequest& request) {
  std::vector<ClassParameter> parameters = OwnClassParameters(layer);
  if (parameters.empty()) return E_INVALIDARG;
  // The barriers are common to the kinds, so they follow the kind's own classes. Points carry
  // added costs and polygons scaled ones, while lines have no cost field to rename.
  parameters.push_back({named::kPointBarriers, u"point_barriers", layer.AddedCosts()});
  parameters.push_back({named::kLineBarriers, u"line_barriers"});
  parameters.push_back({named::kPolygonBarriers, u"polygon_barriers", layer.ScaledCosts()});

  for (const ClassParameter& parameter : parameters) {
    const HRESULT added = AddClassRecordSetParameter(layer, parameter, request);
    // S_FALSE passes this test, so a layer without barriers sends none and still succeeds. The
    // first real failure ends the loop, and its message opens with the class concerned.
    if (FAILED(added))
      return Failure(added,
                     Format(u"%s cannot be sent to the service. %s", parameter.class_name, DescribeFailure(added)));
  }
  return S_OK;
}

}  // namespace trellion
