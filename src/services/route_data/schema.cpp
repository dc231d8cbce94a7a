/*
 * Describes the fields of the tables as constant rows, and turns such rows into field definitions
 * for a new table. The rows name a domain only by its class and field; MakeFields looks it up in
 * the class definitions that the caller passes in. The spans handed out refer to static arrays, so
 * they stay valid for the whole run. The last function gathers the settings of a solve into the
 * JSON text that is stored with each route.
 */
#include "src/services/route_data/schema.h"

#include <algorithm>
#include <utility>

#include "host/api/json.h"
#include "platform/activation.h"

namespace trellion::route_data {
namespace {

using enum FieldType;

// 1,048,576, shared by the fields that hold JSON and by Version.
constexpr std::int32_t kJsonLength = 1 << 20;
// MakeFieldDef recognises an offset by this ending alone, so the name of a new offset field must
// end in exactly this, case included.
constexpr StringView kOffsetSuffix = u"UTCOffset";

// Arrival, departure and barrier fields all borrow the domain of this one field.
constexpr DomainSource kCurbApproaches = {analysis_class::kStops, u"ArriveCurbApproach"};

constexpr FieldRow kName = {u"Name", u"Name", Text, 500};
constexpr FieldRow kRouteName = {u"RouteName", u"Route Name", Text, 1024};
constexpr FieldRow kStatus = {u"Status", u"Status", Long, 0, {analysis_class::kStops, u"Status"}};
constexpr FieldRow kCurbApproach = {u"CurbApproach", u"Curb Approach", Long, 0, kCurbApproaches};
constexpr FieldRow kCosts = {u"Costs", u"Costs", Text, kJsonLength};

// The row of an offset from UTC carries the alias of its time.

constexpr FieldRow kStops[] = {
    kName,
    kRouteName,
    {u"RouteID", u"Route ID", Long},
    {u"Sequence", u"Sequence", Long},
    {u"LocationType", u"Location Type", Long, 0, {analysis_class::kStops, u"LocationType"}},
    kStatus,
    kCurbApproach,
    {u"ArrivalCurbApproach", u"Arrival Curb Approach", Long, 0, kCurbApproaches},
    {u"DepartureCurbApproach", u"Departure Curb Approach", Long, 0, kCurbApproaches},
    {u"TimeWindowStart", u"Time Window Start", FieldType::Date},
    {u"TimeWindowStartUTCOffset", u"Time Window Start", Long},
    {u"TimeWindowEnd", u"Time Window End", FieldType::Date},
    {u"TimeWindowEndUTCOffset", u"Time Window End", Long},
    {u"ServiceMinutes", u"Service Minutes", Double},
    {u"ServiceMeters", u"Service Meters", Double},
    {u"ServiceCosts", u"Service Costs", Text, kJsonLength},
    {u"CumulativeMinutes", u"Cumulative Minutes", Double},
    {u"CumulativeMeters", u"Cumulative Meters", Double},
    {u"CumulativeCosts", u"Cumulative Costs", Text, kJsonLength},
    {u"LateMinutes", u"Late Minutes", Double},
    {u"WaitMinutes", u"Wait Minutes", Double},
    {u"ArrivalTime", u"Arrival Time", FieldType::Date},
    {u"ArrivalUTCOffset", u"Arrival Time", Long},
    {u"DepartureTime", u"Departure Time", FieldType::Date},
    {u"DepartureUTCOffset", u"Departure Time", Long},
    {u"StopOID", u"Original Stop ObjectID", Long},
    {u"FacilityOID", u"Original Facility ObjectID", Long},
    {u"IncidentOID", u"Original Incident ObjectID", Long},
};

// The order of the rows is the order of the fields in the table, after the object ID and the
// shape.
constexpr FieldRow kRouteInfo[] = {
    kRouteName,
    {u"TotalMinutes", u"Total Minutes", Double},
    {u"TotalMeters", u"Total Meters", Double},
    {u"TotalLateMinutes", u"Total Late Minutes", Double},
    {u"TotalWaitMinutes", u"Total Wait Minutes", Double},
    {u"TotalCosts", u"Total Costs", Text, kJsonLength},
    {u"StartTime", u"Start Time", FieldType::Date},
    {u"StartUTCOffset", u"Start Time", Long},
    {u"EndTime", u"End Time", FieldType::Date},
    {u"EndUTCOffset", u"End Time", Long},
    {u"Messages", u"Messages", Text, kJsonLength},
    {u"AnalysisSettings", u"Analysis Settings", Text, kJsonLength},
    {u"Version", u"Version", Text, kJsonLength},
};

constexpr FieldRow kBarriers[] = {
    kName,
    kStatus,
    kCurbApproach,
    {u"BarrierType", u"Type of Barrier", Long, 0, {analysis_class::kPointBarriers, u"BarrierType"}},
    {u"FullEdge", u"Affects Entire Street Segment", Long, 0, {analysis_class::kPointBarriers, u"FullEdge"}},
    {u"AddedCost", u"Additional Cost", Double},
    kCosts,
};

// Used for line and polygon barriers alike, so both take the domain of BarrierType from the line
// barriers of a route analysis.
constexpr FieldRow kLineBarriers[] = {
    kName,
    {u"BarrierType", u"Type of Barrier", Long, 0, {analysis_class::kLineBarriers, u"BarrierType"}},
    {u"ScaleFactor", u"Scale Factor", Double},
    kCosts,
};

// A class or field that is not found gives no domain rather than an error. The index is kNoField
// whenever the class is missing, which keeps the last line from reading through the end iterator.
std::optional<FieldDomain> CopyClassFieldDomain(const DomainSource& source,
                                                const std::vector<ClassDefinition>& classes) {
  const auto owner = std::ranges::find(classes, source.class_name, &ClassDefinition::name);
  const std::int32_t index = owner == classes.end() ? kNoField : owner->fields.Find(source.field);
  return index == kNoField ? std::nullopt : owner->fields[index].domain;
}

// An offset has the same alias as its time in the rows, and the ending added here tells them
// apart: StartUTCOffset, with the alias "Start Time", becomes "Start Time: Offset from UTC in
// Minutes".
FieldDef MakeFieldDef(const FieldRow& row, const std::vector<ClassDefinition>& route_classes) {
  return {.name = String(row.name),
          .type = row.type,
          .length = row.length,
          .alias = Concat(row.alias, row.name.ends_with(kOffsetSuffix) ? u": Offset from UTC in Minutes" : u""),
          .domain = CopyClassFieldDomain(row.domain, route_classes)};
}

// The alias is made equal to the name, as MakeFields does for the object ID.
FieldDef MakeShapeFieldDef(GeometryDef geometry) {
  FieldDef field = ShapeField(std::move(geometry));
  field.alias = field.name;
  return field;
}

// A setting without a value is left out instead of being written as an empty text; for the units,
// that is the case when they have no keyword.
void PutDirectionsSettings(const DirectionsSettings& settings, IPropertySet& members) {
  const StringView units = kNetworkUnitsKeywords.TextOf(settings.length_units);
  if (!settings.language.empty()) members.SetProperty(u"directionsLanguage", settings.language);
  if (!units.empty()) members.SetProperty(u"directionsDistanceUnits", Concat(u"vumoTQU", units));
  if (!settings.style_name.empty()) members.SetProperty(u"directionsStyle", settings.style_name);
}

}  // namespace

std::span<const FieldRow> MakeStopsFields() { return kStops; }
std::span<const FieldRow> MakeRouteInfoFields() { return kRouteInfo; }
std::span<const FieldRow> MakeBarriersFields() { return kBarriers; }
std::span<const FieldRow> MakeLineBarriersFields() { return kLineBarriers; }

// Object ID and shape come first and are not part of the rows, so a row must not repeat them.
FieldDefs MakeFields(std::span<const FieldRow> rows, GeometryDef geometry,
                     const std::vector<ClassDefinition>& route_classes) {
  FieldDefs fields;
  FieldDef id = ObjectIdField();
  id.alias = id.name;
  fields.Add(std::move(id));
  fields.Add(MakeShapeFieldDef(std::move(geometry)));
  for (const FieldRow& row : rows) fields.Add(MakeFieldDef(row, route_classes));
  return fields;
}

String MakeAnalysisSettings(const ITravelMode& mode, INetworkSolver& solver, IDirectionsAgent* agent) {
  const auto json = Create<IJSONObjectRead>(clsid::kJSONObject);
  const ComPtr<IPropertySet> members = MakePropertySet();
  // The mode's text is parsed so that it is nested as an object; put in directly, it would become
  // one quoted string. If it cannot be parsed, the member is left out and the other settings are
  // still written.
  if (ComPtr<IPropertySet> parsed; SUCCEEDED(json->Parse(mode.ToText(), &parsed)))
    members->SetProperty(u"travelMode", parsed);
  if (agent) PutDirectionsSettings(agent->Settings(), *members);

  // Null unless the solver has route settings. The three flags are written all the same: without
  // such settings the order counts as not optimized, which gives false, and the first and last
  // stop as preserved, which gives true twice.
  const RouteSettings* const route = SettingsOf<RouteSettings>(solver);
  members->SetProperty(u"findBestSequence", route && route->find_best_sequence);
  members->SetProperty(u"preserveFirstStop", !route || route->preserve_first_stop);
  members->SetProperty(u"preserveLastStop", !route || route->preserve_last_stop);
  // These are the names as the solver lists them, without the merging of duplicates that
  // LoadTravelModeAttributes does.
  const StringArray& accumulators = solver.Settings().accumulators;
  members->SetProperty(u"accumulateAttributeNames", MakeVariantArray({accumulators.begin(), accumulators.end()}));
  return json->ToText(members.Get());
}

}  // namespace trellion::route_data
