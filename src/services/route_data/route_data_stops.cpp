/*
 * Fills the Stops table in one of two ways. For a route or vehicle routing analysis, WriteStops
 * turns each stop row of the solved routes into one row, and finds its route's ID by name in
 * route_ids_, which WriteRouteInfo must have filled before. A closest-facility analysis has its
 * stops made up from its routes: two RouteEnd objects share one table, and each joins the route's
 * row to the facility or incident at its end. So a route with both places present gives two stops,
 * numbered 1 and 2.
 */
#include <initializer_list>
#include <utility>
#include <vector>

#include "src/containers/simple_array.h"
#include "src/services/route_data/route_data_writer.h"

namespace trellion {

using namespace route_data;

namespace {

constexpr StringView kStopsTable = u"Stops";

/// What a stop takes from the row of its place, in any kind of analysis.
TableWriter::Columns PlaceColumns(const TableWriter& table, const Conversions& from) {
  return table.Map({
      {u"Shape", from.CopyFieldValue(u"Shape")},
      {u"Name", from.CopyFieldValue(u"Name")},
      {u"Status", from.CopyFieldValue(u"Status")},
      {u"CurbApproach", from.CopyFieldValue(u"CurbApproach")},
      {u"ServiceMinutes", from.CopyAsMinutes(u"Attr_")},
      {u"ServiceMeters", from.CopyAsMeters(u"Attr_")},
      {u"ServiceCosts", from.CopyCostsAsJson(u"Attr_")},
  });
}

/// The rows of a class, by object ID.
class RowIndex {
 public:
  // Recycling is off because the rows are kept after the cursor has moved on; a recycled row would
  // be overwritten by the next one. The references in rows_ keep alive what the plain pointers in
  // by_id_ point to.
  HRESULT Read(ITable& table) {
    ComPtr<ICursor> cursor;
    RETURN_IF_FAILED(table.Search({}, Recycling::Off, &cursor));
    return ForEachRow(*cursor, [this](IRow& row) {
      const auto id = static_cast<std::size_t>(row.Id());
      rows_.Add(&row);
      // The object ID is the index itself, so the vector grows to the highest ID: IDs 3 and 7 give
      // eight slots, of which the six unused ones stay null.
      if (id >= by_id_.size()) by_id_.resize(id + 1);
      by_id_[id] = &row;
      return S_OK;
    });
  }

  /// Null when there is none.
  const IRow* Find(const Variant& id) const {
    // A value that does not convert to an integer, such as null, counts as -1 and so finds
    // nothing, as does an ID beyond the last slot or in a gap.
    const std::int32_t index = id.ToInt32().value_or(-1);
    return index >= 0 && index < std::ssize(by_id_) ? by_id_[static_cast<std::size_t>(index)] : nullptr;
  }

 private:
  SimpleArray<ComPtr<IRow>> rows_;
  std::vector<const IRow*> by_id_;
};

/// Writes the stop at one end of each closest-facility route.
class RouteEnd {
 public:
  enum class Role { Facility, Incident };
  enum class Side { Start, End };

  RouteEnd(TableWriter& table, Role role, Side side) : table_(table), role_(role), side_(side) {}

  // Must succeed before PlaceOf and Write are called, since it sets up the columns and reads the
  // places. Two rows feed each stop: from_place_ is applied to the facility or incident, and
  // from_route_ to the route.
  HRESULT Open(INetworkContext& context, const Conversions& route, const CostAttributes& attributes) {
    const bool is_facility = role_ == Role::Facility;
    ComPtr<ITable> places;
    RETURN_IF_FAILED(
        context.OpenClass(is_facility ? analysis_class::kFacilities : analysis_class::kIncidents, &places));
    const Conversions place(*places, attributes);
    place_id_ = route.CopyFieldValue(is_facility ? u"FacilityID" : u"IncidentID");
    service_minutes_ = place.CopyAsMinutes(u"Attr_");

    from_place_ = PlaceColumns(table_, place);
    // Both ends write through the same table, so each maps both ID columns and gives an explicit
    // null for the one that is not its own.
    Add(from_place_, {{u"FacilityOID", is_facility ? place.CopyFieldValue(u"FacilityOID") : null_},
                      {u"IncidentOID", is_facility ? null_ : place.CopyFieldValue(u"IncidentOID")}});
    // One offset, taken at the route's start or end, serves both arrival and departure, although
    // the service time lies between them.
    const Conversion offset = route.CopyUtcOffsetMinutes(side_ == Side::Start ? u"StartTime" : u"EndTime");
    Add(from_route_, {{u"RouteName", route.CopyFieldValue(u"Name")},
                      {u"RouteID", [](const IRow& row) { return Variant(row.Id()); }},
                      {u"LocationType", Constant(static_cast<std::int32_t>(StopKind::Stop))},
                      {u"ArrivalUTCOffset", offset},
                      {u"DepartureUTCOffset", offset}});
    const Conversion curb = route.CopyFieldValue(is_facility ? u"FacilityCurbApproach" : u"IncidentCurbApproach");
    side_ == Side::Start ? MapStart(place, route, curb) : MapEnd(route, curb);
    return places_.Read(*places);
  }

  /// Null when the route names a row that is gone.
  const IRow* PlaceOf(const IRow& route) const { return places_.Find(place_id_(route)); }

  // The minutes must be set before the route's columns are put: the conversions that shift the
  // departure at the start, or the arrival at the end, read minutes_here_ while they run. A
  // service time that is no number counts as 0.
  HRESULT Write(const IRow& route, const IRow& place) {
    minutes_here_ = service_minutes_(place).ToDouble().value_or(0);
    RETURN_IF_FAILED(table_.Put(from_place_, place));
    RETURN_IF_FAILED(table_.Put(from_route_, route));
    return table_.Insert();
  }

 private:
  // Nothing has been travelled yet, so the cumulative values are those of the service at this
  // place. The route's start time is the arrival: with a start at 08:00 and 5 minutes of service,
  // the stop is left at 08:05. The departure's conversion holds a pointer to this object, which
  // therefore must not be moved or copied once it is open.
  void MapStart(const Conversions& place, const Conversions& route, const Conversion& curb) {
    const Conversion start = route.CopyFieldValue(u"StartTimeUTC");
    Add(from_place_, {{u"CumulativeMinutes", service_minutes_},
                      {u"CumulativeMeters", place.CopyAsMeters(u"Attr_")},
                      {u"CumulativeCosts", place.CopyCostsAsJson(u"Attr_")}});
    Add(from_route_,
        {{u"Sequence", Constant(1)},
         {u"ArrivalCurbApproach", null_},
         {u"DepartureCurbApproach", curb},
         {u"ArrivalTime", start},
         {u"DepartureTime", [=, this](const IRow& row) { return AddMinutesToDate(start(row), minutes_here_); }}});
  }

  // The mirror image of MapStart: the route's end time is the departure, so an end at 09:00 with 5
  // minutes of service gives an arrival at 08:55. The cumulative values are the totals of the
  // route.
  void MapEnd(const Conversions& route, const Conversion& curb) {
    const Conversion end = route.CopyFieldValue(u"EndTimeUTC");
    Add(from_route_,
        {{u"Sequence", Constant(2)},
         {u"ArrivalCurbApproach", curb},
         {u"DepartureCurbApproach", null_},
         {u"CumulativeMinutes", route.CopyAsMinutes(u"Total_")},
         {u"CumulativeMeters", route.CopyAsMeters(u"Total_")},
         {u"CumulativeCosts", route.CopyCostsAsJson(u"Total_")},
         {u"ArrivalTime", [=, this](const IRow& row) { return AddMinutesToDate(end(row), -minutes_here_); }},
         {u"DepartureTime", end}});
  }

  // Hands the columns gathered so far to Map and takes back the extended set, so that repeated
  // calls add up.
  void Add(TableWriter::Columns& columns, std::initializer_list<std::pair<StringView, Conversion>> more) const {
    columns = table_.Map(more, std::move(columns));
  }

  TableWriter& table_;
  Role role_;
  Side side_;
  const Conversion null_ = Constant(Variant::Null());
  RowIndex places_;
  Conversion place_id_;
  Conversion service_minutes_;
  TableWriter::Columns from_place_;
  TableWriter::Columns from_route_;
  double minutes_here_ = 0;  ///< Spent at the stop that is being written.
};

}  // namespace

HRESULT RouteDataWriter::WriteStops() {
  ComPtr<ITable> stops;
  TableWriter table;
  RETURN_IF_FAILED(StartTable(*route_context_, analysis_class::kStops, kStopsTable, MakeStopsFields(), &stops, &table));
  const Conversions from(*stops, attributes_);

  // The solver makes up a name for the stops that have none.
  const Variant only_route = route_ids_.size() == 1 ? route_ids_.begin()->first : Variant::Null();
  // A name is filled in only where there is no doubt: with exactly one route an unnamed stop
  // belongs to it, while with several it keeps a null name.
  const auto route_name = [&, given = from.CopyFieldValue(u"RouteName")](const IRow& stop) {
    const Variant name = given(stop);
    return name.IsText() ? name : only_route;
  };
  // The map compares texts without regard to case, so "Route a" finds "Route A". A name that is
  // not among the routes gives a null ID.
  const auto route_id = [&](const IRow& stop) {
    const auto found = route_ids_.find(route_name(stop));
    return found == route_ids_.end() ? Variant::Null() : Variant(found->second);
  };
  const bool windows_are_utc = route_context_->Solver()->Settings().time.fields_are_utc;
  // Windows in local time are shifted by the difference at the stop's arrival: if ArriveTime is
  // 10:00 and its UTC twin 15:00, a window that opens at 09:00 is stored as 14:00. The offset
  // columns of the windows use ArriveTime as well, and so lead back to the same local time.
  const auto in_utc = [&](StringView field) {
    return windows_are_utc ? from.CopyFieldValue(field) : from.CopyShiftedToUtc(field, u"ArriveTime");
  };

  const TableWriter::Columns columns = table.Map(
      {
          {u"RouteName", route_name},
          {u"RouteID", route_id},
          {u"Sequence", from.CopyFieldValue(u"Sequence")},
          {u"LocationType", from.CopyFieldValue(u"LocationType")},
          {u"ArrivalCurbApproach", from.CopyFieldValue(u"ArriveCurbApproach")},
          {u"DepartureCurbApproach", from.CopyFieldValue(u"DepartCurbApproach")},
          {u"TimeWindowStart", in_utc(u"TimeWindowStart")},
          {u"TimeWindowStartUTCOffset", from.CopyUtcOffsetMinutes(u"ArriveTime")},
          {u"TimeWindowEnd", in_utc(u"TimeWindowEnd")},
          {u"TimeWindowEndUTCOffset", from.CopyUtcOffsetMinutes(u"ArriveTime")},
          {u"CumulativeMinutes", from.CopyAsMinutes(u"Cumul_")},
          {u"CumulativeMeters", from.CopyAsMeters(u"Cumul_")},
          {u"CumulativeCosts", from.CopyCostsAsJson(u"Cumul_")},
          {u"LateMinutes", from.CopyAsMinutes(u"Violation_")},
          {u"WaitMinutes", from.CopyAsMinutes(u"Wait_")},
          {u"ArrivalTime", from.CopyFieldValue(u"ArriveTimeUTC")},
          {u"ArrivalUTCOffset", from.CopyUtcOffsetMinutes(u"ArriveTime")},
          {u"DepartureTime", from.CopyFieldValue(u"DepartTimeUTC")},
          {u"DepartureUTCOffset", from.CopyUtcOffsetMinutes(u"DepartTime")},
          {u"StopOID", from.CopyFieldValue(u"StopOID")},
      },
      PlaceColumns(table, from));
  return table.WriteAll(*stops, columns, TableWriter::Ids::Kept);
}

HRESULT RouteDataWriter::WriteClosestFacilityStops() {
  ComPtr<ITable> incidents, routes;
  TableWriter table;
  // The incidents only lend the definition of their shape to the new table; the rows of both ends
  // are read in RouteEnd::Open.
  RETURN_IF_FAILED(
      StartTable(context_, analysis_class::kIncidents, kStopsTable, MakeStopsFields(), &incidents, &table));
  RETURN_IF_FAILED(context_.OpenClass(analysis_class::kClosestFacilityRoutes, &routes));

  using enum RouteEnd::Role;
  // Travel to facilities starts at an incident and ends at a facility; the other direction swaps
  // the two roles.
  const bool to_facilities = SettingsOf<ClosestFacilitySettings>(*solver_)->direction == TravelDirection::ToFacilities;
  RouteEnd start(table, to_facilities ? Incident : Facility, RouteEnd::Side::Start);
  RouteEnd end(table, to_facilities ? Facility : Incident, RouteEnd::Side::End);
  const Conversions from_route(*routes, attributes_);
  RETURN_IF_FAILED(start.Open(context_, from_route, attributes_));
  RETURN_IF_FAILED(end.Open(context_, from_route, attributes_));

  RETURN_IF_FAILED(ForEachRow(*routes, {}, [&](const IRow& route) {
    const IRow* const first = start.PlaceOf(route);
    const IRow* const last = end.PlaceOf(route);
    // Both places are looked up before anything is written, so a route that lacks one gets no
    // stops at all rather than half a pair. Its row in RouteInfo remains.
    if (!first || !last) return S_OK;
    RETURN_IF_FAILED(start.Write(route, *first));
    return end.Write(route, *last);
  }));
  return table.Flush();
}

}  // namespace trellion
