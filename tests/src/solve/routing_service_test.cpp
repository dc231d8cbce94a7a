/*
 * Runs the Make…AnalysisLayer, AddLocations and Solve tools against a loopback portal that answers
 * as a routing service would, and checks both the rows that come back and the requests that went
 * out. The fixture holds a fake clock, a small town and the portal, in that order of construction;
 * a test makes the layer "Remote" on the portal, loads points into it, and solves. Failures are
 * staged by handing the portal a function that alters its answers for paths with a given ending,
 * or for any path when the ending is empty. Tests about Ctrl+C or environment variables also start
 * the command as a process of its own, or change variables of this one.
 */
#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <sstream>

#include "host/web/request_scope.h"
#include "platform/registry.h"
#include "platform/scope_exit.h"
#include "src/framework/portal.h"
#include "src/solve/service/job_client.h"
#include "src/solve/service/service_values.h"
#include "tests/src/solve/loopback_portal.h"
#include "tests/support/command_process.h"
#include "tests/support/sample_tables.h"
#include "tests/support/stored_layer.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Meant for literals, since the result of the parse is dereferenced without being looked at.
Date At(StringView text) { return *ParseIsoDate(text); }

// Gives what a run prints, its messages included, so that a test can search it for the words a
// user would see.
template <class Printable>
std::string Said(const Printable& run) {
  // Since C++20, streaming into a temporary gives back the string stream itself and not a
  // std::ostream, which is why str() can be called on the result.
  return (std::ostringstream() << run).str();
}

/// It is always noon on a Friday, and a sleep takes no time.
struct StoppedClock final : Clock {
  // The clock is replaced for the whole process, so the object must outlive whatever asks for the
  // time; the destructor puts the usual clock back by passing null.
  StoppedClock() { ReplaceClock(this); }
  ~StoppedClock() override { ReplaceClock(nullptr); }

  // Noon is given as local time and then converted, so what is local to the user stays a Friday
  // noon whatever the UTC time comes out as.
  Date UtcNow() override { return *LocalToUtc(At(u"2030-01-04T12:00:00"), {}); }
  void Sleep(std::chrono::milliseconds duration) override { sleeps.push_back(duration.count()); }

  // The pauses asked for, in milliseconds and in order. They add up until a test clears them.
  std::vector<std::int64_t> sleeps;
};

/// A job's inputs after the travel mode, a line each. A record set shows as the field that was renamed for the service.
std::string Inputs(const WireRequest& job) {
  std::string lines;
  // The first three parameters are f, token and travel_mode. Key and value are copies, so emptying
  // the value below leaves the recorded request as it was.
  for (auto [key, value] : std::span(job.parameters).subspan(3)) {
    if (value.starts_with(R"({"fields")")) {
      // The exchange hands the text to the parser and leaves the value empty, so that just the
      // matching field names are appended to it. A record set without such a field therefore
      // prints as "facilities=" with nothing behind it.
      const json fields = json::parse(std::exchange(value, {}))["fields"];
      for (const json& field : fields) {
        const std::string name = field["name"];
        if (name.starts_with("Additional") || name.ends_with("Cutoff") || name == "Breaks") value += name;
      }
    }
    lines += key + "=" + value + "\n";
  }
  return lines;
}

// Compares two values as closely as the way to the service and back allows. Shapes are compared
// after projection, real numbers within 1e-4, and the rest by type and exact text. When just one
// side is a shape or a real number, the last branch compares the types and so reports the
// difference.
void ExpectSameValue(const Variant& remote, const Variant& local, const std::string& where) {
  if (const ComPtr<IGeometry> wanted = GeometryOf(local); wanted && GeometryOf(remote)) {
    ComPtr<IGeometry> got;
    // The remote shape is brought into the local one's spatial reference, as their coordinates
    // could not be compared otherwise.
    Must(ProjectGeometry(GeometryOf(remote).Get(), wanted->SpatialReference(), &got));
    const auto figures = [](const Shape& shape) {
      const Envelope box = EnvelopeOf(shape);
      // One tolerance of 0.1 serves each figure. The area is divided by 100 because small shifts
      // of a boundary add up along its length; it may thus differ by 10 square units where a
      // length may differ by 0.1.
      return std::vector{box.x_min, box.y_min, box.x_max, box.y_max, LengthOf(shape), AreaOf(shape) / 100};
    };
    EXPECT_THAT(figures(got->Coordinates()),
                testing::Pointwise(testing::DoubleNear(0.1), figures(wanted->Coordinates())))
        << where;
  } else if (local.IsReal() && remote.IsReal()) {
    EXPECT_NEAR(*remote.ToDouble(), *local.ToDouble(), 1e-4) << where;
  } else {
    EXPECT_EQ(remote.Type(), local.Type()) << where;
    EXPECT_EQ(ToUtf8(remote.ToText()), ToUtf8(local.ToText())) << where;
  }
}

/// Route data whose entries lead out of the folder that they are unpacked in.
void LeadOut(WireAnswer& answer) {
  // Both texts have 13 characters, so the lengths and offsets recorded in the zip still hold and
  // just the names change. Each name occurs in the entry's own header and again in the central
  // directory, hence the loop. It ends because the new text does not contain the old one.
  for (std::size_t at = 0; (at = answer.bytes->find("_ksv_rd1.gdb/")) != std::string::npos;)
    answer.bytes->replace(at, 13, "../../../out/");
}

/// Route data that holds a geodatabase, but not one of its own name.
void Renamed(WireAnswer& answer) {
  // Again 13 characters for 13, which keeps the archive readable as a zip: what is wrong with it
  // must show only when the geodatabase is looked for.
  for (std::size_t at = 0; (at = answer.bytes->find("_ksv_rd1.gdb/")) != std::string::npos;)
    answer.bytes->replace(at, 13, "_ksv_rd2.gdb/");
}

/// Route data whose geodatabase lacks the file that holds its tables.
void Unreadable(WireAnswer& answer) {
  // The 22 characters of the folder and file name are replaced by as many, so the folder is still
  // found and only the file in it goes by another name.
  for (std::size_t at = 0; (at = answer.bytes->find("_ksv_rd1.gdb/data.gpkg")) != std::string::npos;)
    answer.bytes->replace(at, 22, "_ksv_rd1.gdb/data.gpkx");
}

/// Cancels once route data is being unpacked, in a folder of a scratch folder in the temporary folder.
struct CancelAsUnpacked final : ComObject<ITrackCancel> {
  // Asks the disk instead of counting questions, so the cancel falls into the unpacking however
  // many times the solve asks before that. As long as no folder "contents" exists one level below
  // a folder in the temporary folder, the answer is to go on.
  bool Continue() override {
    StringArray names;
    ListFolder(TempFolder(), &names);
    return std::ranges::none_of(
        names, [](const String& name) { return IsFolder(JoinPath(TempFolder(), name + u"/contents")); });
  }
  // Nothing to note here, as the state is read from the disk at each question.
  void Cancel() override {}
  ComPtr<IStepProgressor> Progressor() override { return nullptr; }
};

// Keeps two layer names apart: "Remote" solves on the portal, and "Local", which one test adds,
// solves on the town's own network for comparison.
class RoutingServices : public testing::Test {
 protected:
  // Called while portal_ is being initialized, so that the portal is handed a town whose network
  // already has the one-way street, the attribute Seconds and the travel mode Hurry. Returns the
  // same town, not a copy.
  static Town& Prepared(Town& town) {
    NetworkDefinition& network = town.OneWay("CB").Definition();
    // Copied before it is changed, so that Minutes keeps its own name and units.
    NetworkAttribute seconds = *network.FindAttribute(u"Minutes");
    seconds.name = u"Seconds";
    seconds.units = NetworkUnits::Seconds;
    // Seconds is derived from the field Minutes, so both attributes describe the same drive: a
    // street of 0.5 minutes costs 30 seconds.
    seconds.evaluators = {{u"Streets", EdgeDirection::Both, FieldEvaluator{u"[Minutes] * 60", {}}}};
    network.attributes.push_back(seconds);
    TravelMode hurry = *network.FindTravelMode(u"Driving Time");
    hurry.name = u"Hurry";
    // With both the impedance and the time attribute in seconds, Hurry shows whether the units of
    // a travel mode reach the service and come back unmixed with minutes.
    hurry.impedance = hurry.time_attribute = u"Seconds";
    network.travel_modes.push_back(hurry);
    // Tests make the layer "Remote" several times over, and each time it must replace the one
    // before.
    town.options.overwrite = true;
    return town;
  }

  // Makes a layer without insisting on success, for the tests that expect a refusal. The source
  // may be a portal's address, the path of a network dataset or the name of another layer.
  ToolRun TryMake(StringView kind, StringView name, StringView source, StringArray options = {}) {
    options.insert(options.end(), {Concat(u"network_data_source=", source), Concat(u"layer_name=", name)});
    return town_.Run(Concat(u"Make", kind, u"AnalysisLayer"), options);
  }

  /// Makes the layer "Remote" on the portal.
  void Make(StringView kind, StringArray options = {}) {
    const ToolRun run = TryMake(kind, u"Remote", portal_.Url(), std::move(options));
    // A failed ASSERT leaves just this helper. The test itself goes on and fails again at its next
    // step, with this run printed first.
    ASSERT_TRUE(run.Succeeded()) << run;
  }

  void Add(StringView sub_layer, const String& features, StringView layer = u"Remote") {
    town_.MustRun(u"AddLocations", {Concat(u"in_network_analysis_layer=", layer), Concat(u"sub_layer=", sub_layer),
                                    u"in_table=" + features});
  }

  // Two stops are the least that make a route, and the tests of limits and of record sets on disk
  // count on there being exactly two.
  void MakeRoute(StringArray options = {}) {
    Make(u"Route", std::move(options));
    Add(u"Stops", town_.Points({"AD", "CF"}));
  }

  // One origin and two destinations give two lines, so a test can spoil the second row and see
  // what becomes of the first.
  void MakeMatrix() {
    Make(u"ODCostMatrix");
    Add(u"Origins", town_.Points({"AD"}));
    Add(u"Destinations", town_.Points({"CF", "DE"}));
  }

  // Returns the run unchecked, as many tests look at how a solve fails. The cancel tracker may be
  // null and must live until the call returns.
  ToolRun Solve(ITrackCancel* cancel = nullptr) {
    return town_.Run(u"Solve", {u"in_network_analysis_layer=Remote"}, cancel);
  }

  // The name is set last and so replaces one given among the values; results can thus be told
  // apart by the place that they came from.
  Town::Feature Point(std::string_view place, Town::Values values = {}) {
    values[u"Name"] = FromUtf8(place);
    // Off the street, so that rounding in the projection cannot change its side.
    const Coordinate on_street = town_.At(place, 0.3);
    // Shifted by 2 both ways, so that a point is off its street whether the street runs across or
    // up the map.
    return {PointShape({on_street.x + 2, on_street.y + 2}), values};
  }

  // A square of 18 by 18 about the place. The first corner is repeated at the end, as a polygon's
  // ring must be closed.
  Town::Feature AreaAround(std::string_view place, Town::Values values) {
    const auto [x, y, z, m] = town_.At(place);
    return {{GeometryType::Polygon, {{x - 9, y - 9}, {x - 9, y + 9}, {x + 9, y + 9}, {x + 9, y - 9}, {x - 9, y - 9}}},
            values};
  }

  std::string Column(StringView sub_layer, StringView field) {
    return ColumnText(*town_.OpenTable(Concat(u"Remote/", sub_layer)), field);
  }

  /// Every value but the shapes, to tell whether a run changed any.
  std::string Rows(std::initializer_list<StringView> sub_layers) {
    std::string rows;
    for (const StringView sub_layer : sub_layers) {
      const ComPtr<ITable> table = town_.OpenTable(Concat(u"Remote/", sub_layer));
      for (const FieldDef& field : table->Fields())
        if (field.type != FieldType::Geometry)
          rows += ToUtf8(Concat(sub_layer, u".", field.name)) + ": " + ColumnText(*table, field.name) + "\n";
    }
    return rows;
  }

  // Compares column by column, led by the fields of the local layer, so a field that just the
  // remote layer has is not looked at.
  void ExpectSameRows(StringView sub_layer) {
    const ComPtr<ITable> local = town_.OpenTable(Concat(u"Local/", sub_layer));
    const ComPtr<ITable> remote = town_.OpenTable(Concat(u"Remote/", sub_layer));
    for (const FieldDef& field : local->Fields()) {
      // Fields that cannot be edited are passed over, except for the object id, which shows that
      // the rows were written in the same order and numbered alike.
      if (!field.editable && field.type != FieldType::ObjectId) continue;
      const std::string where = ToUtf8(Concat(sub_layer, u".", field.name));
      const std::vector<Variant> wanted = ColumnOf(*local, field.name);
      const std::vector<Variant> got = ColumnOf(*remote, field.name);
      // Two empty classes would agree about everything, so a case that yields no rows counts as a
      // failure. The check of the sizes that follows keeps the loop within both columns.
      ASSERT_FALSE(wanted.empty()) << where;
      ASSERT_EQ(got.size(), wanted.size()) << where;
      for (std::size_t row = 0; row < got.size(); ++row) ExpectSameValue(got[row], wanted[row], where);
    }
  }

  // The order of these members matters. The clock is replaced before anything can ask for the time
  // and restored after the rest is gone, and the portal comes last because it is built from the
  // town.
  StoppedClock clock_;
  Town town_{R"(
      A---B---C
      |   |   |
      D---E---F
      |       |
      G-------H )"};
  LoopbackPortal portal_{Prepared(town_)};
};

// The local solver is the yardstick: the same options and the same features go to a layer of
// either sort, and the classes named in each case must agree afterwards.
TEST_F(RoutingServices, GiveTheRowsOfALocalSolve) {
  // The options must not be empty, because the first of them labels the case in a failure report.
  // Of the classes, just those in `compared` are checked.
  struct Case {
    StringView kind;
    StringArray options;
    std::vector<std::pair<StringView, std::vector<Town::Feature>>> inputs;
    StringArray compared;
  };
  const StringArray routes = {u"Stops", u"Routes", u"DirectionPoints", u"DirectionLines", u"Directions"};
  const Case cases[] = {
      {u"Route",
       {u"sequence=PRESERVE_FIRST", u"time_of_day=2030-03-05T10:00:00"},
       {{u"Stops", {Point("AD"), Point("CF", {{u"Attr_Minutes", 4.0}}), Point("GH"), Point("DG")}},
        {u"Barriers", {Point("EF", {{u"BarrierType", 2}, {u"Attr_Minutes", 0.25}})}}},
       routes},
      {u"Route",
       {u"travel_mode=Driving Distance"},
       {{u"Stops", {Point("AD"), Point("CF", {{u"Attr_Meters", 7.0}})}},
        {u"PolylineBarriers", {{LineShape({town_.At("AE"), town_.At("GE")})}}},
        {u"PolygonBarriers", {AreaAround("EF", {{u"BarrierType", 1}, {u"Attr_Meters", 2.0}})}}},
       routes},
      {u"Route",
       {u"travel_mode=Hurry"},
       {{u"Stops", {Point("AD"), Point("CF", {{u"Attr_Seconds", 0.0}})}}},
       {u"Routes"}},
      {u"ClosestFacility",
       {u"travel_direction=FROM_FACILITIES", u"number_of_facilities_to_find=2", u"cutoff=3.5"},
       {{u"Facilities", {Point("AB"), Point("CF", {{u"Attr_Minutes", 0.5}}), Point("GH")}},
        {u"Incidents", {Point("DE"), Point("FH")}}},
       {u"Facilities", u"CFRoutes", u"DirectionPoints", u"DirectionLines"}},
      {u"LocationAllocation",
       {u"problem_type=MAXIMIZE_COVERAGE", u"cutoff=2", u"number_of_facilities_to_find=2"},
       {{u"Facilities", {Point("AB"), Point("CF"), Point("GH")}},
        {u"DemandPoints",
         {Point("AD", {{u"Weight", 5.0}}), Point("FH", {{u"Weight", 2.0}}),
          Point("DG", {{u"Weight", 1.0}, {u"Cutoff_Minutes", 0.1}})}}},
       {u"Facilities", u"DemandPoints", u"LALines"}},
      {u"ServiceArea",
       {u"cutoffs=0.5;1.5", u"travel_direction=TO_FACILITIES", u"polygon_trim_distance=20 Meters"},
       {{u"Facilities", {Point("BE"), Point("GH", {{u"Breaks_Minutes", u"1"}})}},
        {u"Barriers", {Point("DE", {{u"BarrierType", 2}, {u"Attr_Minutes", 0.05}})}}},
       {u"SAPolygons"}},
      {u"ODCostMatrix",
       {u"number_of_destinations_to_find=2", u"line_shape=STRAIGHT_LINES"},
       {{u"Origins", {Point("AD"), Point("CF", {{u"Cutoff_Minutes", 1.2}})}},
        {u"Destinations", {Point("BC"), Point("GH"), Point("DE")}},
        {u"PolygonBarriers", {AreaAround("AD", {{u"BarrierType", 1}, {u"Attr_Minutes", 3.0}})}}},
       {u"ODLines"}},
  };

  for (const auto& [kind, options, inputs, compared] : cases) {
    SCOPED_TRACE(ToUtf8(Concat(kind, u" ", options.front())));
    Make(kind, options);
    ASSERT_TRUE(TryMake(kind, u"Local", town_.NetworkPath(), options).Succeeded());
    for (const auto& [sub_layer, features] : inputs) {
      // Written once and loaded twice, so that both layers get the same features in the same
      // order.
      const String path = town_.WriteFeatures(features);
      for (const StringView layer : {u"Remote", u"Local"}) Add(sub_layer, path, layer);
    }
    town_.MustRun(u"Solve", {u"in_network_analysis_layer=Local"});
    // The second solve must replace what the first wrote.
    Solve();
    const ToolRun run = Solve();
    ASSERT_TRUE(run.Succeeded()) << run;
    // The messages of the job are passed on to the user, though not those that the service means
    // for itself.
    EXPECT_THAT(Said(run), testing::AllOf(HasSubstr("Solved far away."), Not(HasSubstr("Not for the user."))));
    for (const String& sub_layer : compared) ExpectSameRows(sub_layer);
  }
}

// Pins down the names and the order of what is sent, both for the job and for the requests around
// it.
TEST_F(RoutingServices, GetTheirKeysInOrderAndClockValuesAsUtc) {
  Make(u"Route", {u"sequence=PRESERVE_BOTH", u"time_of_day=2024-03-05T10:00:00"});
  Add(u"Stops", town_.Points({"AD", "CF"}));
  // One barrier point brings the key point_barriers. The classes for line and polygon barriers
  // stay empty, and the expected keys show that an empty class is not sent.
  Add(u"Barriers", town_.Points({"GH"}));
  {
    TimeSettings& time = StoredContext(town_, u"Remote")->Solver()->Settings().time;
    // Day 3 is a Tuesday and 8.5 / 24 of a day is 08:30. Assigning a whole new value also sets the
    // members not named here back to their defaults.
    time = {.time_of_day = {3 + 8.5 / 24}, .usage = TimeOfDayUsage::StartTime};
    // Stored at once, since the Solve tool finds the layer through the map and not through the
    // reference used here.
    Must(Session::Current().Map().StoreChanges());
  }
  ASSERT_TRUE(Solve().Succeeded());

  const WireRequest sent = portal_.Requests("/rest/services/asyncRoute/GPServer/FindRoutes/submitJob").at(0);
  EXPECT_EQ(sent.Keys(),
            "f token travel_mode measurement_units time_of_day_usage time_of_day time_zone_for_time_of_day "
            "use_hierarchy uturn_at_junctions reorder_stops_to_find_optimal_routes preserve_terminal_stops time_of_day "
            "route_shape populate_directions save_route_data directions_language directions_distance_units "
            "directions_style_name use_time_windows stops point_barriers");
  // The job has two entries named time_of_day. The first, at index 5, follows the solver's time
  // settings as changed above: days 3 + 8.5 / 24 become 1990-01-02 08:30, which is 631269000
  // seconds after 1970 and is sent in milliseconds.
  EXPECT_EQ(sent.parameters.at(5).second, "631269000000") << "08:30 on Tuesday, 2 January 1990";
  // The other entry still has the time that the layer was made with, 2024-03-05 10:00. It is
  // written as if the clock value were UTC, without a shift for a time zone.
  EXPECT_EQ(sent.Find("time_of_day"), "1709632800000");
  EXPECT_EQ(portal_.Requests("/jobs/j1").at(0).Keys(), "token returnMessages f");
  EXPECT_EQ(portal_.Requests("/Output_Route_Data").at(0).Keys(), "token returnMessages f");
  EXPECT_EQ(portal_.Requests("/GetToolInfo/execute").at(0).Keys(), "f token serviceName toolName");
  EXPECT_EQ(portal_.Requests("/Output_Routes").at(0).Keys(), "token returnMessages f returnZ returnM");
  // The zip is fetched as a plain file, and the token is not sent along with that request.
  EXPECT_FALSE(portal_.Requests(".zip").at(0).Find("token"));
}

// Each case gives a layer's options in the words of the tools and the resulting job in the words
// of the service. The two families of tasks differ even in spelling, as with uturn_at_junctions
// and UTurn_at_Junctions.
TEST_F(RoutingServices, GetEachSettingInTheirOwnWords) {
  struct Case {
    StringView kind;
    StringArray options;
    StringArray classes;
    std::string inputs;
  };
  // Some of the values are chosen for what happens on the way. The cutoff 0.30000000000000004 must
  // arrive as 0.3, and the date 1900-01-02 must arrive as a Tuesday in 1990. The second
  // location-allocation case loads no class, so its job ends with the settings and names no record
  // set.
  const Case cases[] = {
      {u"Route",
       {u"sequence=PRESERVE_LAST", u"line_shape=STRAIGHT_LINES", u"time_of_day=2024-03-05T10:00:00", u"time_zone=UTC"},
       {u"Stops", u"Barriers"},
       R"(
measurement_units=Minutes
time_of_day_usage=Start Time
time_of_day=1709632800000
time_zone_for_time_of_day=UTC
use_hierarchy=false
uturn_at_junctions=Allowed
reorder_stops_to_find_optimal_routes=true
preserve_terminal_stops=Preserve Last
time_of_day=1709632800000
route_shape=Straight Line
populate_directions=true
save_route_data=true
directions_language=en
directions_distance_units=Kilometers
directions_style_name=DE Radorad
use_time_windows=false
stops=AdditionalTime
point_barriers=Additional_Time
)"},
      {u"ClosestFacility",
       {u"travel_mode=Driving Distance", u"cutoff=250.5", u"time_of_day=2024-03-05T10:00:00",
        u"time_of_day_usage=END_TIME"},
       {u"Facilities", u"Incidents", u"Barriers"},
       R"(
measurement_units=Meters
time_of_day_usage=End Time
time_of_day=1709632800000
time_zone_for_time_of_day=Geographically Local
use_hierarchy=false
uturn_at_junctions=Not Allowed
number_of_facilities_to_find=1
cutoff=250.5
travel_direction=Incident to Facility
route_shape=True Shape
populate_directions=true
save_route_data=true
directions_language=en
directions_distance_units=Kilometers
directions_style_name=DE Radorad
incidents=AdditionalDistance
facilities=AdditionalDistance
point_barriers=Additional_Distance
)"},
      {u"LocationAllocation",
       {u"problem_type=TARGET_MARKET_SHARE", u"target_market_share=40", u"decay_function_type=POWER",
        u"decay_function_parameter_value=2"},
       {u"Facilities", u"DemandPoints"},
       R"(
measurement_units=Minutes
use_hierarchy=false
uturn_at_junctions=Allowed
problem_type=Target Market Share
target_market_share=40
measurement_transformation_model=Power
measurement_transformation_factor=2
travel_direction=Facility to Demand
allocation_line_shape=Straight Line
facilities=
demand_points=TimeCutoff
)"},
      {u"LocationAllocation",
       {u"problem_type=MAXIMIZE_CAPACITATED_COVERAGE", u"capacity=7", u"cutoff=3", u"travel_direction=TO_FACILITIES",
        u"line_shape=NO_LINES"},
       {},
       R"(
measurement_units=Minutes
use_hierarchy=false
uturn_at_junctions=Allowed
problem_type=Maximize Capacitated Coverage
number_of_facilities_to_find=1
default_measurement_cutoff=3
default_capacity=7
measurement_transformation_model=Linear
travel_direction=Demand to Facility
allocation_line_shape=None
)"},
      {u"ServiceArea",
       {u"travel_mode=Hurry", u"cutoffs=0.30000000000000004;10", u"geometry_at_overlaps=DISSOLVE",
        u"geometry_at_cutoffs=DISKS", u"polygon_detail=HIGH", u"time_of_day=1900-01-02T08:30:00"},
       {u"Facilities", u"Barriers"},
       R"(
Time_Zone_for_Time_of_Day=Geographically Local
UTurn_at_Junctions=Allowed
Time_of_Day=631269000000
Use_Hierarchy=false
Point_Barriers=AdditionalCost
Facilities=Breaks
Break_Values=0.3 10
Break_Units=Seconds
Travel_Direction=Away From Facility
Polygons_for_Multiple_Facilities=Merge by Break Value
Polygon_Overlap_Type=Disks
Detailed_Polygons=true
Polygon_Trim_Distance={
  "distance": 100.000000,
  "units": "Meters"
}
)"},
      {u"ODCostMatrix",
       {u"number_of_destinations_to_find=3", u"line_shape=NO_LINES"},
       {u"Origins", u"Destinations", u"Barriers"},
       R"(
UTurn_at_Junctions=Allowed
Use_Hierarchy=false
Point_Barriers=Additional_Time
Origins=Cutoff
Destinations=
Time_Units=Minutes
Distance_Units=Meters
Origin_Destination_Line_Shape=None
Number_of_Destinations_to_Find=3
)"},
  };
  for (const auto& [kind, options, classes, inputs] : cases) {
    Make(kind, options);
    for (const String& sub_layer : classes) Add(sub_layer, town_.Points({"AD"}));
    // The outcome is left unchecked, as just the submitted job matters here.
    Solve();
    // The leading line break matches the one that each raw string begins with. The portal keeps
    // the jobs of earlier cases, so the last one is this case's own.
    EXPECT_EQ("\n" + Inputs(portal_.Requests("/submitJob").back()), inputs) << ToUtf8(kind);
  }
}

// Where the rows of a record set are kept must not change what is sent. The setting caps the rows
// held in memory, and a set with more rows than that goes to a file.
TEST_F(RoutingServices, GetTheSameJobFromRecordSetsOnDisk) {
  MakeRoute();
  Add(u"PolygonBarriers", town_.WriteFeatures({AreaAround("GH", {})}));
  const auto allow = [](StringView rows) {
    registry::SetValue(registry::Root::CurrentUser, u"Software\\VUMO\\Trellion", u"MaxRecordSetRowsInMemory", rows);
  };
  // Runs also when an ASSERT leaves the test early, so that the limit does not stay behind for
  // other tests.
  const ScopeExit restore([&] { allow({}); });
  // With the two stops, a limit of 2 keeps the set in memory, while 1 and 0 send it to disk. The 0
  // is there for the polygon barrier: being a single row, it still fits a limit of 1.
  for (const auto& [rows, on_disk] : {std::pair{u"2", false}, {u"1", true}, {u"0", true}}) {
    allow(rows);
    ComPtr<ITable> records;
    // Made just to see where such a set ends up: it has a folder on disk when it was written to a
    // file.
    Must(MakeRecordSetFromClass(*town_.OpenTable(u"Remote/Stops"), {}, &records));
    EXPECT_EQ(IsFolder(ParentPath(records->CatalogPath())), on_disk) << ToUtf8(rows);
    ASSERT_TRUE(Solve().Succeeded());
  }
  const std::vector<WireRequest> jobs = portal_.Requests("/submitJob");
  // Job 0 had the single barrier in memory and job 2 had it on disk. Calling value() on one side
  // makes a missing parameter an error, where two missing ones would compare as equal.
  EXPECT_EQ(jobs.at(0).Find("polygon_barriers").value(), jobs.at(2).Find("polygon_barriers"));
  EXPECT_EQ(jobs.at(1).Find("stops").value(), jobs.at(2).Find("stops"));
}

TEST_F(RoutingServices, MustBeTasksOfAGeoprocessingServer) {
  // Just the first "/rest" before "/services/" is taken out, and one further along the path stays,
  // as it may belong to a service's name.
  EXPECT_EQ(NormalizeServiceUrl(u"https://h/rest/services/a/rest/services/"), u"https://h/services/a/rest/services/");
  EXPECT_EQ(NormalizeServiceUrl(u"https://h/services/a"), u"https://h/services/a");
  // A usable path has "/services/", then a folder or service name, then GPServer, and may end with
  // a slash. The second path lacks a name and the third lacks "/services/".
  for (const auto& [path, usable] :
       {std::pair{"/services/a/b/GPServer/", true}, {"/rest/services/GPServer", false}, {"/a/GPServer", false}}) {
    // Set before the layer is made, because the layer takes its service's address from the
    // portal's answer. The text is captured by value, as the function stays with the portal beyond
    // this statement.
    portal_.On("/self", [url = ToUtf8(portal_.Url()) + path](WireAnswer& answer) {
      answer.json["helperServices"]["asyncODCostMatrix"]["url"] = url;
    });
    // The layer is made even with an unusable address; the solve is what refuses it.
    MakeMatrix();
    EXPECT_THAT(Said(Solve()), HasSubstr(usable ? "Solved far away." : "not the address of a geoprocessing")) << path;
  }
}

// What needs the network's own data at hand is refused with a message of its own, while describing
// the layer and changing its settings still work.
TEST_F(RoutingServices, LayersCanBeDescribedAndEditedButNotSolvedHere) {
  MakeRoute();
  const CommandResult described = RunTrellion(town_, {u"describe", u"Remote"});
  EXPECT_EQ(described.status, 0) << described;
  const ToolRun directions =
      town_.Run(u"Directions", {u"in_network_analysis_layer=Remote", u"file_type=TEXT",
                                u"out_directions_file=" + town_.Path(u"directions.txt"), u"report_units=Meters"});
  EXPECT_TRUE(directions.Find(message::kNotOnRoutingService)) << directions;
  // The service locates its stops itself, and no other network's locations belong in them.
  const std::string stops = Rows({u"Stops"});
  // Locating is refused both with the layer's own network, when none is named, and with a local
  // network named outright. The rows are compared afterwards, as a refusal must not leave
  // locations behind.
  for (const StringArray& network : {StringArray{}, {u"in_network_dataset=" + town_.NetworkPath()}}) {
    StringArray arguments = {u"in_point_features=Remote/Stops"};
    arguments.insert(arguments.end(), network.begin(), network.end());
    const ToolRun located = town_.Run(u"CalculateLocations", arguments);
    EXPECT_TRUE(located.Find(message::kNotOnRoutingService) && !located.Succeeded()) << located;
  }
  EXPECT_EQ(Rows({u"Stops"}), stops);

  town_.MustRun(u"UpdateAnalysisLayerAttributeParameter",
                {u"in_network_analysis_layer=Remote", u"parameterized_attribute=Oneway",
                 u"attribute_parameter_name=Strength", u"attribute_parameter_value=AVOID_LOW"});
  const ToolRun run = town_.MustRun(u"Solve", {u"in_network_analysis_layer=Remote", u"ignore_invalids=HALT"});
  // HALT cannot be carried out from here, so the tool says that the service decides, and the solve
  // still goes through.
  EXPECT_TRUE(run.Find(message::kServiceDecidesOnInvalids)) << run;
  // The parameter was changed on the layer after it was made, and reaches the service as the
  // number 1.3 inside the travel mode.
  EXPECT_THAT(*portal_.Requests("/submitJob").at(0).Find("travel_mode"), HasSubstr("1.3"));
}

// The whole part of a day number below 8 names a weekday: 0 is today, 1 Sunday, 2 Monday and 5
// Thursday. On the way out it becomes a date in the first week of 1990, and on the way back the
// next such day counted from the clock, today included. Thus 5.5 goes out as Thursday 1990-01-04
// 12:00 and returns as 2030-01-10. From 8 on it is an ordinary date and is left alone.
TEST_F(RoutingServices, TakeWeekdaysAsDaysOfOneWeekIn1990) {
  for (const auto& [days, sent, back] : {
           std::tuple{0.25, u"1990-01-05T06:00:00", u"2030-01-04T06:00:00"},
           {1.5, u"1990-01-07T12:00:00", u"2030-01-06T12:00:00"},
           {2.0, u"1990-01-01T00:00:00", u"2030-01-07T00:00:00"},
           {5.5, u"1990-01-04T12:00:00", u"2030-01-10T12:00:00"},
           {8.0, u"1900-01-07T00:00:00", u"1900-01-07T00:00:00"},
       }) {
    EXPECT_EQ(ToWeekdayOnlyDate({days}), At(sent)) << days;
    EXPECT_EQ(FromWeekdayOnlyDate(At(sent)), At(back)) << days;
  }
  // 1900-01-03 is day 4, a Wednesday. Counted from Friday, 2030-01-04, the next Wednesday is
  // 2030-01-09, which the route's start time must show.
  MakeRoute({u"time_of_day=1900-01-03T09:00:00"});
  ASSERT_TRUE(Solve().Succeeded());
  EXPECT_FALSE(portal_.Requests("/submitJob").at(0).Find("time_of_day_usage")) << "a local start time goes alone";
  EXPECT_EQ(Column(u"Routes", u"StartTime"), "2030-01-09T09:00:00");
}

TEST_F(RoutingServices, AreAskedLessOftenTheLongerAJobRuns) {
  // The expected schedule has 41 pauses: 16 of one second, then 23 of two, which brings the wait
  // to 62 seconds, and from there on five seconds each.
  std::vector<std::int64_t> pauses(16, 1000);
  pauses.insert(pauses.end(), 23, 2000);
  pauses.insert(pauses.end(), 2, 5000);
  // A matrix job is given one pause before its first poll, while a route job is polled at once.
  for (const bool pauses_first : {false, true}) {
    pauses_first ? MakeMatrix() : MakeRoute();
    clock_.sleeps.clear();
    // To get 41 pauses, a route job needs 41 answers of waiting, each followed by a pause. A
    // matrix job has already paused once and needs 40; the bool counts as that 1.
    portal_.On("/jobs/j1", [left = pauses.size() - pauses_first](WireAnswer& answer) mutable {
      // The first condition stops the countdown at zero, as an unsigned number would wrap round
      // below it.
      if (left > 0 && left--) answer.json = {{"jobStatus", "vumoJobWaiting"}};
    });
    ASSERT_TRUE(Solve().Succeeded());
    EXPECT_EQ(clock_.sleeps, pauses);
  }
}

// Dropped polls are counted over the whole job and not in a row: an answered poll between two
// drops does not start the count afresh.
TEST_F(RoutingServices, MayDropTenPollsOfAJobButNotEleven) {
  MakeRoute();
  for (const int drops : {10, 11}) {
    portal_.On("/jobs/j1", [drops, polls = 0](WireAnswer& answer) mutable {
      // Of the first 2 * drops polls, each even one is dropped and each odd one is answered. With
      // 10 drops, poll 21 gets the portal's true answer and the solve ends well.
      if (++polls > 2 * drops) return;
      answer.json = {{"jobStatus", "vumoJobExecuting"}};
      answer.hang_up = polls % 2 == 0;
    });
    const ToolRun run = Solve();
    EXPECT_EQ(run.Succeeded(), drops == 10) << run;
  }
}

// Goes through the stages of a job, from the description of the service to the route data, and
// spoils one answer at a time. The tool must name the cause and leave the layer's rows as the last
// good solve left them.
TEST_F(RoutingServices, ThatMisbehaveFailTheSolveAndLoseNoRows) {
  // The first 40 characters of the true answer, so the text begins as proper JSON and breaks off.
  const auto cut_short = [](WireAnswer& answer) { answer.bytes = answer.json.dump().substr(0, 40); };
  const auto hang_up = [](WireAnswer& answer) { answer.hang_up = true; };
  // Replaces one value of an answer, found by JSON pointer. An empty pointer stands for the whole
  // document, and a pointer that ends in "-" adds an element to an array. Pointer and value are
  // captured by copy, as the function is called long after this one has returned.
  const auto set = [](std::string pointer, json value) {
    return [=](WireAnswer& answer) { answer.json[json::json_pointer(pointer)] = value; };
  };
  // The description repeats the token, and the message shown to the user must have asterisks in
  // its place.
  const json failed = json::parse(R"({"jobStatus": "vumoJobFailed",
      "messages": [{"type": "vumoJobMessageTypeError", "description": "No credit for s3cret+token."}]})");
  struct Case {
    std::string path_end;
    std::function<void(WireAnswer&)> meddle;
    std::string said;
  };
  const auto check = [&](std::initializer_list<StringView> classes, std::vector<Case> cases) {
    // These failures belong to any job, so they are appended to the cases that are particular to
    // the kind of layer.
    cases.insert(cases.end(), {{"/submitJob", hang_up, "The request failed"},
                               {"/submitJob", set("/jobId", ""), "did not accept the job"},
                               {"/jobs/j1", hang_up, "The request failed"},
                               {"/jobs/j1", set("", failed), "No credit for ***."},
                               {"/jobs/j1", set("/jobStatus", "vumoJobTimedOut"), "took longer"},
                               {"/jobs/j1", set("/jobStatus", nullptr), "how the job stands"},
                               {"/jobs/j1", set("/results", json::object()), "has no output"}});
    // A good solve comes first, so that there are rows that a failed one could lose.
    ASSERT_TRUE(Solve().Succeeded());
    const std::string rows = Rows(classes);
    for (const auto& [path_end, meddle, said] : cases) {
      portal_.On(path_end, meddle);
      const ToolRun run = Solve();
      EXPECT_TRUE(run.Find(message::kSolveFailed) && run.Output(u"solve_succeeded") == u"false") << said << run;
      EXPECT_THAT(Said(run), HasSubstr(said));
      // Whatever the job did fetch is undone with the rest.
      EXPECT_EQ(Rows(classes), rows) << said;
    }
    // Takes the last case's function away again, so that the next layer meets an unaltered portal.
    portal_.On({}, nullptr);
  };

  MakeRoute();
  check({u"Stops", u"Routes", u"DirectionPoints", u"Directions"},
        {{"/Output_Stops", cut_short, "Stops could not be filled"},
         {"/Output_Routes", cut_short, "cut short"},
         {"/Output_Routes", set("/value/rows/0/1/0/points/-", 1), "damaged record set"},
         {"/Output_Route_Data", set("/value/url", "file:///tmp/_ksv_rd1.zip"), "http or https only"},
         {"/Output_Route_Data", set("/value/url", "http://127.0.0.1/_ksv_rd/../a.zip"), "plain file name"},
         {".zip", [](WireAnswer& answer) { answer.bytes = "no zip"; }, "data cannot be read. _ksv_rd1.zip cannot be read as a zip"},
         {".zip", LeadOut, "../../../out/"},
         {".zip", Renamed, "\"_ksv_rd1.zip\", which the service sent, holds no geodatabase \"_ksv_rd1.gdb\" of its own"},
         {".zip", Unreadable, "cannot be read. \"_ksv_rd1.zip/_ksv_rd1.gdb\" is not a Trellion geodatabase"}});
  MakeMatrix();
  // A matrix job has no route data, but its task is described by the service first. With the type
  // of a parameter changed there, the input Travel_Mode no longer counts as present.
  check({u"Origins", u"ODLines"}, {{"/Lines", cut_short, "cut short"},
                     {"/Lines", set("/value/rows/1", 7), "damaged record set"},
                     {"CostMatrix", set("/parameters/0/type", "Long"), "no input Travel_Mode"}});
}

TEST_F(RoutingServices, ValueThatIsRefusedDoesNotKeepThePreviousRows) {
  MakeMatrix();
  portal_.On("/Lines", [](WireAnswer& answer) {
    json& lines = answer.json["value"];
    ASSERT_EQ(lines["fields"][5]["name"], "Rank");
    // The field is declared as text so that the record set itself stays valid and the trouble
    // appears only when a value is written. The rank of the first row still converts to 1, while
    // "second" is no number and that row is left without a rank.
    lines["fields"][5]["type"] = "Text";
    lines["rows"][1][5] = "second";
  });
  EXPECT_THAT(Said(Solve()), HasSubstr("Rank of ODLines were left out"));
  EXPECT_THAT(NumbersOf(*town_.OpenTable(u"Remote/ODLines"), u"Rank"), ElementsAre(1, -1));

  // Nor does it erase what the user loaded.
  MakeRoute();
  const std::string names = Column(u"Stops", u"Name");
  // A name of 501 characters does not fit the field. Unlike a rank, which is a result, the name
  // was loaded by the user, so the old one stays.
  portal_.On("/Output_Stops", [](WireAnswer& answer) { answer.json["value"]["rows"][0][2] = std::string(501, 'x'); });
  EXPECT_THAT(Said(Solve()), HasSubstr("Name of Stops were left out"));
  EXPECT_EQ(Column(u"Stops", u"Name"), names);
}

TEST_F(RoutingServices, GetNoJobThatIsTooBigOrLacksAClass) {
  MakeRoute();
  // Two stops are to be sent: a limit of 1 refuses them and a limit of 2 just admits them. A limit
  // of 0 means none, and one given as text is not taken as a limit.
  for (const auto& [limit, fits] : {std::pair<json, bool>{1, false}, {2, true}, {0, true}, {"1", true}}) {
    portal_.On("/GetToolInfo/execute", [limit](WireAnswer& answer) {
      answer.json["results"][0]["value"]["serviceLimits"]["maximumStops"] = limit;
    });
    const ToolRun run = Solve();
    EXPECT_EQ(run.Succeeded(), fits) << limit << run;
    // The message comes exactly when the job does not fit, so a limit that is passed over must not
    // bring it either.
    EXPECT_EQ(run.Find(message::kInputNotLoaded) == nullptr, fits) << limit;
  }
  // A field of the user's has the name that the service wants for another.
  Add(u"Barriers", town_.Points({"GH"}));
  Must(town_.OpenTable(u"Remote/Barriers")->AddField({u"Additional_Time", FieldType::Double}));
  EXPECT_THAT(Said(Solve()), HasSubstr("Barriers cannot be sent"));
  // Three of the four limits let a job through. Neither the job over the limit nor the one with
  // the clashing field name was submitted.
  EXPECT_EQ(portal_.Requests("/submitJob").size(), 3U);
}

// Covers a route job, a matrix job, and a matrix job whose cancel request gets no answer. The
// solve runs in a process of its own, as the signal would otherwise strike the test.
TEST_F(RoutingServices, HaveTheirJobCancelledOnCtrlC) {
  std::size_t cancels = 0;
  for (const auto& [is_matrix, refuses] : {std::pair{false, false}, {true, false}, {true, true}}) {
    is_matrix ? MakeMatrix() : MakeRoute();
    std::promise<void> polled;
    portal_.On({}, [&polled, refuses, first = true](WireAnswer& answer) mutable {
      // The function is called for any path, and answers other than a job's status must pass
      // unaltered for the job to get this far.
      if (!answer.json.contains("jobStatus")) return;
      // Must be decided before the next statement, which overwrites the status that it looks at.
      // That statement keeps the job running for ever, so nothing but the signal can end the
      // solve.
      answer.hang_up = refuses && answer.json["jobStatus"] == "vumoJobCancelling";
      answer.json = {{"jobStatus", "vumoJobExecuting"}};
      // A promise can be fulfilled once, and a second set_value would throw, so later polls must
      // skip it.
      if (std::exchange(first, false)) polled.set_value();
    });
    CommandProcess solve(town_,
                         {u"run", u"Solve", u"in_network_analysis_layer=Remote",
                          is_matrix ? u"terminate_on_solve_error=CONTINUE" : u"terminate_on_solve_error=TERMINATE"});
    // The signal is sent after the first poll, when there surely is a job to cancel. The limit of
    // a minute keeps a command that never asks from blocking the test for good.
    ASSERT_EQ(polled.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    solve.Signal(SIGINT);
    const CommandResult result = solve.Wait();
    // 130 is the shell's code for an end by SIGINT: 128 plus the signal's number, 2.
    EXPECT_EQ(result.status, 130) << result;
    // The portal's record goes on over the rounds, so each adds one request. One that was left
    // without an answer counts as well.
    EXPECT_EQ(portal_.Requests("/jobs/j1/cancel").size(), ++cancels);
    EXPECT_EQ(result.err.find("could not be cancelled") != std::string::npos, refuses) << result;
  }
}

// The route data is unpacked as a cancel allows, so that a large archive does not keep the solve from ending; an
// archive that would be refused further on shows that it was not unpacked on.
TEST_F(RoutingServices, StopUnpackingTheirRouteDataOnCtrlC) {
  MakeRoute();
  // Solved once without a cancel, so that there are rows that the cancelled run could spoil.
  ASSERT_TRUE(Solve().Succeeded());
  const std::string rows = Rows({u"Stops", u"Routes", u"DirectionPoints"});
  portal_.On(".zip", LeadOut);
  // The temporary object lives until the end of the full expression, and so for the whole of the
  // solve that is handed its pointer.
  const ToolRun run = Solve(MakeObject<CancelAsUnpacked>().Get());
  EXPECT_TRUE(run.outcome == ToolOutcome::Cancelled && run.Find(message::kSolveCancelled)) << run;
  // The refusal of this archive would quote a path with "out/" in it; its absence shows that the
  // unpacking had stopped before that.
  EXPECT_THAT(Said(run), Not(HasSubstr("out/")));
  EXPECT_EQ(Rows({u"Stops", u"Routes", u"DirectionPoints"}), rows);
}

TEST_F(RoutingServices, ThatStaySilentYieldToCtrlC) {
  MakeRoute();
  const StringArray solve = {u"run", u"Solve", u"in_network_analysis_layer=Remote",
                             u"terminate_on_solve_error=CONTINUE"};
  // Each command is paired with a request that it has to make, so the wait is broken off at four
  // different stages: making a layer, describing it, preparing a solve and submitting the job.
  const std::pair<std::string, StringArray> cases[] = {
      {"/self", {u"run", u"MakeRouteAnalysisLayer", u"layer_name=Other", u"network_data_source=" + portal_.Url()}},
      {"/GetToolInfo/execute", {u"describe", u"Remote"}},
      {"/GetTravelModes/execute", solve},
      {"/submitJob", solve},
  };
  for (const auto& [path_end, arguments] : cases) {
    std::promise<void> asked, ended;
    // Holds back the first answer until the command has ended. The future is shared because a
    // std::function must be copyable and a plain future is not.
    portal_.On(path_end, [&, end = ended.get_future().share(), first = true](WireAnswer&) mutable {
      if (!std::exchange(first, false)) return;
      asked.set_value();
      EXPECT_EQ(end.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "the command went on waiting";
    });
    CommandProcess command(town_, arguments);
    ASSERT_EQ(asked.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    command.Signal(SIGINT);
    const CommandResult result = command.Wait();
    // Comes after the command has been waited for, so the command must have ended with its request
    // still unanswered. Without this call the portal would hold on to the request for the full
    // minute.
    ended.set_value();
    portal_.On({}, nullptr);
    EXPECT_EQ(result.status, 130) << path_end << result;
    // The missing first letter lets the text match with or without a capital. A cancel must also
    // not be reported as a service that cannot be used.
    EXPECT_THAT(result.err, testing::AllOf(HasSubstr("ancelled"), Not(HasSubstr("cannot be used")))) << path_end;
  }
}

TEST_F(RoutingServices, ThatStaySilentAreWaitedForOnlyOnce) {
  std::promise<void> ended;
  portal_.On("/self", [end = ended.get_future().share()](WireAnswer&) { end.wait(); });
  {
    // Within this scope a request is given up after one second of real time. A second try at the
    // same portal would show in the count at the end.
    const RequestScope scope(nullptr, std::chrono::seconds(1));
    EXPECT_THAT(Said(TryMake(u"Route", u"Remote", portal_.Url())), HasSubstr("did not answer in time"));
  }
  // Lets the portal go, which until now was held by the first request. It must come before the
  // next request, which would otherwise wait as well.
  ended.set_value();
  // Requests are served in turn, so none is still waiting once this one has been answered.
  JsonValue self;
  Must(GetPortalSelf(portal_.Url(), &self));
  // One request from the tool and one from the call above. A repeated request by the tool would
  // make three.
  EXPECT_EQ(portal_.Requests("/self").size(), 2U);
}

// A scope stands for one command. Within it a failed request is remembered, so that the steps of
// the tool that need the same answer do not ask again.
TEST_F(RoutingServices, ThatFailAreAskedOnlyOncePerCommand) {
  const auto refuse = [](WireAnswer& answer) { answer.json = {{"error", {{"message", "Not today."}}}}; };
  // Nor is there the service that would describe the network in its place.
  const auto refuse_tool_info = [&](WireAnswer& answer) {
    if (answer.json.contains("helperServices")) answer.json["helperServices"].erase("closestFacility");
    if (answer.json.contains(json::json_pointer("/results/0/value/networkDataset"))) refuse(answer);
  };
  for (const std::string path_end : {"/self", "/GetTravelModes/execute", "/GetToolInfo/execute"}) {
    if (path_end == "/GetToolInfo/execute") portal_.On({}, refuse_tool_info);
    else portal_.On(path_end, refuse);
    const std::size_t before = portal_.Requests(path_end).size();
    {
      const RequestScope scope(nullptr);
      EXPECT_FALSE(TryMake(u"Route", u"Remote", portal_.Url()).Succeeded()) << path_end;
    }
    EXPECT_EQ(portal_.Requests(path_end).size(), before + 1) << path_end;
    portal_.On({}, nullptr);
  }
}

TEST_F(RoutingServices, AreFoundThroughTheActivePortalOrAnotherLayer) {
  // No network is named, so the tool turns to the active portal.
  town_.MustRun(u"MakeRouteAnalysisLayer", {u"layer_name=First"});
  EXPECT_EQ(portal_.Requests("/GetTravelModes/execute").size(), 1U) << "however often the tool is validated";
  EXPECT_EQ(portal_.Requests("/GetToolInfo/execute").at(0).Find("toolName"), "FindRoutes");
  EXPECT_EQ(StoredContext(town_, u"First")->Solver()->Settings().travel_mode->name, u"Driving Time");

  // The source is now the name of a layer. The new layer takes over its portal but uses the
  // service for its own kind, as the path of the job shows.
  const ToolRun made = TryMake(u"ServiceArea", u"Remote", u"First");
  ASSERT_TRUE(made.Succeeded()) << made;
  Add(u"Facilities", town_.Points({"BE"}));
  EXPECT_TRUE(Solve().Succeeded());
  EXPECT_EQ(portal_.Requests("/asyncServiceArea/GPServer/GenerateServiceAreas/submitJob").size(), 1U);

  // An active portal that refuses, or sends the request elsewhere, is named with its reason, as a given one is.
  const String elsewhere = ReplaceAll(portal_.Url(), u"/portal", u"/elsewhere");
  const std::pair<std::function<void(WireAnswer&)>, std::string> refusals[] = {
      {[](WireAnswer& answer) { answer.json = {{"error", {{"message", "Not today."}}}}; }, "Not today."},
      {[&](WireAnswer& answer) { answer.redirect = ToUtf8(elsewhere); }, "redirects"},
  };
  for (const auto& [refuse, said] : refusals) {
    portal_.On("/self", refuse);
    const ToolRun refused = town_.Run(u"MakeRouteAnalysisLayer", {u"layer_name=Refused"});
    EXPECT_TRUE(!refused.Succeeded() && refused.Find(message::kNoPortalAccess)) << refused;
    EXPECT_THAT(Said(refused), HasSubstr(said));
  }
}

// A layer's network is asked for afresh when the layer is opened, so changes at the service show
// up without making the layer again.
TEST_F(RoutingServices, AreDescribedAgainWhenTheirLayerIsReopened) {
  Make(u"Route");
  // The portal offers three travel modes, the added Hurry among them. One is removed after the
  // layer was made, and the reopened layer must find two.
  portal_.On("/GetTravelModes/execute",
             [](WireAnswer& answer) { answer.json["results"][0]["value"]["rows"].erase(0); });
  EXPECT_EQ(StoredContext(town_, u"Remote")->NetworkElement()->Definition().travel_modes.size(), 2U);

  // Without the tool's information, the closest-facility service tells the attributes.
  portal_.On("/GetToolInfo/execute", [](WireAnswer& answer) { answer.hang_up = true; });
  // The attribute and its units must still be found, although the answer that normally gives them
  // does not arrive.
  const NetworkDefinition fallback = StoredContext(town_, u"Remote")->NetworkElement()->Definition();
  ASSERT_TRUE(fallback.FindAttribute(u"Seconds"));
  EXPECT_EQ(fallback.FindAttribute(u"Seconds")->units, NetworkUnits::Seconds);

  portal_.On("/self", [](WireAnswer& answer) { answer.hang_up = true; });
  EXPECT_THAT(Said(Solve()), HasSubstr("The routing service of the layer Remote cannot be used"));
}

// One case for each way in which a portal can fall short, from no answer at all to a list of
// travel modes that lacks a part. Each has its own message code and words that point to the cause.
TEST_F(RoutingServices, ThatCannotBeUsedMakeNoLayer) {
  const auto without = [](const char* key, const char* inner) {
    return [=](WireAnswer& answer) { answer.json[key].erase(inner); };
  };
  struct Case {
    std::string path_end;
    std::function<void(WireAnswer&)> meddle;
    message::Code code;
    std::string said;
  };
  const Case cases[] = {
      {"/self", [](WireAnswer& answer) { answer.hang_up = true; }, message::kNoPortalAccess, "The request failed"},
      {"/self", without("user", "privileges"), message::kCannotUseService, "may not run network analyses"},
      {"/self", without("helperServices", "routingUtilities"), message::kCannotUseService, "routingUtilities"},
      {"/self", without("helperServices", "asyncRoute"), message::kNoHelperService, "(Route)"},
      {"/GetTravelModes/execute", [](WireAnswer& answer) { answer.bytes = "{"; }, message::kCannotUseService,
       "GetTravelModes"},
      {"/GetTravelModes/execute", [](WireAnswer& answer) { answer.json["results"].erase(1); },
       message::kCannotUseService, "incomplete"},
  };
  for (const auto& [path_end, meddle, code, said] : cases) {
    portal_.On(path_end, meddle);
    const ToolRun run = TryMake(u"Route", u"Remote", portal_.Url());
    EXPECT_TRUE(!run.Succeeded() && run.Find(code)) << said << run;
    EXPECT_THAT(Said(run), HasSubstr(said));
  }
  // Checked once after the cases, as a layer left behind by any one of them would still be there.
  EXPECT_FALSE(town_.Utilities()->HasMapLayer(u"Remote"));
}

TEST_F(RoutingServices, AloneGetTheToken) {
  MakeRoute();
  std::string stored;
  ComPtr<IMapLayer> layer;
  Must(town_.Utilities()->FindMapLayer(u"Remote", &layer));
  Must(SaveToBytes(layer.Get(), &stored));
  // Stored text has two bytes a character, and in plain Latin letters one of them is zero. Without
  // the zeros it can be searched as ordinary text.
  std::erase(stored, '\0');
  // Finding the task's name proves that the search works on these bytes; without it, the absence
  // of the token would say nothing.
  EXPECT_THAT(stored, testing::AllOf(HasSubstr("FindRoutes"), Not(HasSubstr("s3cret"))));

  // Neither a stored layer, nor a redirect, nor the address of another portal takes it elsewhere.
  const String elsewhere = ReplaceAll(portal_.Url(), u"/portal", u"/elsewhere");
  // Points the stored layer to an address that the portal does not list among its services, and
  // stores it so that the next solve reads it.
  As<IAnalysisContext>(layer)->Service()->Value().url = elsewhere + u"/services/a/GPServer/FindRoutes";
  Must(Session::Current().Map().StoreChanges());
  layer.Reset();
  EXPECT_THAT(Said(Solve()), HasSubstr("does not list"));
  EXPECT_THAT(Said(TryMake(u"Route", u"Other", elsewhere)), HasSubstr("not signed in"));
  portal_.On("/self", [&](WireAnswer& answer) { answer.redirect = ToUtf8(elsewhere); });
  EXPECT_THAT(Said(TryMake(u"Route", u"Other", portal_.Url())), HasSubstr("redirects"));
  // The other address differs in its path alone, so requests sent there would have been recorded
  // here too.
  for (const WireRequest& request : portal_.Requests()) EXPECT_THAT(request.path, testing::StartsWith("/portal/"));

  portal_.On({}, nullptr);
  // A token that the portal refuses. The portal quotes it in its answer, and the message must show
  // asterisks instead.
  setenv("TRELLION_PORTAL_TOKEN", "expired-one", 1);
  const ToolRun refused = TryMake(u"Route", u"Other", portal_.Url());
  EXPECT_TRUE(refused.Find(message::kNoPortalAccess)) << refused;
  EXPECT_THAT(Said(refused), HasSubstr("The token *** is not valid."));

  const String secure = ReplaceAll(portal_.Url(), u"http:", u"https:");
  EXPECT_EQ(NormalizePortalScheme(secure), secure);
  setenv("TRELLION_PORTAL_URL", ToUtf8(secure).c_str(), 1);
  // The portal that the variable names uses https, so the same portal named with http is raised to
  // https and not reached in the clear.
  EXPECT_EQ(NormalizePortalScheme(portal_.Url()), secure);
}

// Goes from the certificate to redirects and then to addresses that the portal itself hands out:
// at none of these points may the connection drop to plain http.
TEST_F(RoutingServices, OverHttpsNeedATrustedCertificateAndNeverFallBack) {
  // The variable belongs to the whole process, so its former state is put back, including having
  // been unset.
  const ScopeExit restore([usual = ToUtf8(EnvironmentVariable("SSL_CERT_FILE"))] {
    usual.empty() ? unsetenv("SSL_CERT_FILE") : setenv("SSL_CERT_FILE", usual.c_str(), 1);
  });
  const LoopbackCertificate certificate, for_another("127.0.0.2");
  const auto expect_refusal = [&](const LoopbackCertificate& shown) {
    const LoopbackPortal portal(town_, &shown);
    EXPECT_THAT(Said(TryMake(u"Route", u"Remote", portal.Url())), HasSubstr("certificate is not trusted"));
    // No request was recorded, so the connection ended before a path or a token was sent.
    EXPECT_TRUE(portal.Requests().empty());
  };
  unsetenv("SSL_CERT_FILE");
  expect_refusal(certificate);
  // Three refusals follow from one another: no certificate file is named, then the file holds a
  // different certificate, and at last the right file is named but its certificate was made for
  // another address.
  setenv("SSL_CERT_FILE", for_another.File().c_str(), 1);
  expect_refusal(certificate);
  expect_refusal(for_another);

  // Named with http, the portal is still reached over https.
  setenv("SSL_CERT_FILE", certificate.File().c_str(), 1);
  LoopbackPortal secure(town_, &certificate);
  const ToolRun made = TryMake(u"Route", u"Remote", ReplaceAll(secure.Url(), u"https:", u"http:"));
  ASSERT_TRUE(made.Succeeded()) << made;
  Add(u"Stops", town_.Points({"AD", "CF"}));
  const ToolRun solved = Solve();
  ASSERT_TRUE(solved.Succeeded()) << solved;
  EXPECT_NE(Column(u"DirectionPoints", u"RouteID"), "");

  const std::string plain = ToUtf8(portal_.Url()) + "/rest/services/a/GPServer";
  // One target is the plain portal and the other lies on the https portal itself. Both are
  // refused, so it is the redirect that counts and not just the change of scheme.
  for (const std::string& target : {plain, ToUtf8(secure.Url()) + "/moved"}) {
    // The three requests belong to different stages of a solve: the portal's own description, the
    // submission and the polling.
    for (const char* path_end : {"/self", "/submitJob", "/jobs/j1"}) {
      secure.On(path_end, [&](WireAnswer& answer) { answer.redirect = target; });
      EXPECT_THAT(Said(Solve()), HasSubstr("redirects")) << path_end;
    }
  }
  EXPECT_TRUE(secure.Requests("/moved").empty());
  secure.On(".zip", [&](WireAnswer& answer) { answer.redirect = plain; });
  EXPECT_THAT(Said(Solve()), HasSubstr("route data cannot be read"));
  // Here the plain address comes in the portal's own list of services and not as a redirect, and
  // it is refused all the same.
  for (const char* service : {"routingUtilities", "asyncRoute"}) {
    secure.On("/self", [&](WireAnswer& answer) { answer.json["helperServices"][service]["url"] = plain; });
    EXPECT_THAT(Said(Solve()), HasSubstr("without https")) << service;
  }
  // Nor is a portal that speaks only http reached when it is named with https.
  const String misnamed = ReplaceAll(portal_.Url(), u"http:", u"https:");
  setenv("TRELLION_PORTAL_URL", ToUtf8(misnamed).c_str(), 1);
  EXPECT_FALSE(TryMake(u"Route", u"Other", misnamed).Succeeded());
  // Also settles the redirects above, whose plain target is this portal: nothing ever reached it.
  EXPECT_TRUE(portal_.Requests().empty());
}

}  // namespace
}  // namespace trellion
