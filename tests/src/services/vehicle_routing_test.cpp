/*
 * Solves small delivery problems with the vehicle routing tool and reads the tables it writes. Run
 * fills in whatever arguments a test leaves out, so that each test states just what differs from
 * one van with two orders. The results can be worked out by hand, since a street of 100 meters
 * takes a minute. Tests that run the tool more than once turn overwriting on first, as the outputs
 * keep their names; one turns it off again to see the second run refused.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <map>

#include "host/api/catalog.h"
#include "tests/support/sample_tables.h"
#include "tests/src/solve/route_town.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

using testing::ElementsAre;
using Arguments = std::map<String, String>;

/// A van leaves the depot at A at eight, and has orders at B and C.
class VehicleRouting : public testing::Test {
 protected:
  ToolRun Run(Arguments arguments = {}) {
    // The default is passed as a function, so its table is written just when the test gave none.
    // The insert below also leaves names that are already in the map alone, so a test's own units
    // or date win over the usual ones.
    const auto usually = [&](const char16_t* name, const auto& make) {
      if (!arguments.contains(name)) arguments[name] = make();
    };
    usually(u"network_dataset", [&] { return town_.NetworkPath(); });
    usually(u"orders", [&] { return town_.Points({"B", "C"}); });
    usually(u"depots", [&] { return town_.Points({"A"}); });
    usually(u"routes", [&] { return Csv("Name,FromDepot,ToDepot,LeaveNotBefore,MaxOrderCount\nVan,A,A,08:00,9\n"); });
    arguments.insert({{u"output_workspace_location", town_.InWorkspace()},
                      {u"distance_units", u"Meters"},
                      {u"default_date", u"2030-01-07"}});
    StringArray texts;
    for (const auto& [name, value] : arguments) texts.push_back(Concat(name, u"=", value));
    return town_.Run(u"SolveVehicleRoutingProblem", texts);
  }

  // The running number gives each table a file of its own, so the tables of one run do not
  // overwrite each other.
  String Csv(std::string_view text) { return town_.Write(ToString(++files_) + u".csv", text); }
  Town::Feature Point(std::string_view place, Town::Values values = {}) {
    values.insert({u"Name", FromUtf8(place)});
    return {PointShape(town_.At(place)), values};
  }
  // Lies 100,000 units from A, too far from the streets to be located on the network.
  Town::Feature FarAway(Town::Values values) { return {PointShape({town_.At("A").x, town_.At("A").y + 1e5}), values}; }
  std::string Column(StringView table, StringView field, const String& sorted_by = u"ObjectID") {
    return ColumnText(*town_.OpenTable(town_.InWorkspace(table)), field, {.order_by = {{sorted_by}}});
  }

  // F and G have no street to the rest, so an order there can be located but not reached.
  Town town_{R"(
      A---B---C
      |       |
      D-------E   F---G )"};
  int files_ = 0;
};

TEST_F(VehicleRouting, WritesStopsRoutesAndDirections) {
  StringArray log;
  town_.options.server_log = [&](StringView line) { log.push_back(Split(line, u' ').at(3)); };
  town_.options.output_coordinate_system = u"4326";
  const ToolRun run = Run({
      {u"orders", town_.WriteFeatures({
                      Point("B", {{u"DeliveryQuantities", u"1 2"}, {u"TimeWindowStart", u"08:10"}}),
                      Point("C", {{u"PickupQuantities", u"3"}, {u"TimeWindowEnd", u"08:02"}, {u"VisitDuration", 1.0}}),
                      Point("D", {{u"AssignmentRule", 0}}),
                      Point("E", {{u"SpecialtyNames", u"Crane"}}),
                  })},
      {u"breaks", Csv("RouteName,VisitDuration,TimeWindowStart,TimeWindowEnd\nVan,2,08:04,08:06\n")},
      {u"populate_directions", u"DIRECTIONS"},
  });
  ASSERT_TRUE(run.Succeeded()) << run;
  EXPECT_EQ(run.Output(u"solve_succeeded"), u"true");
  // It makes no layer, and packs no route data unless asked to.
  for (const String unmade : {u"out_network_analysis_layer", u"out_route_data"})
    EXPECT_EQ(std::ranges::count(run.outputs, unmade, &std::pair<String, String>::first), 0) << ToUtf8(unmade);
  EXPECT_TRUE(run.Find(message::kPartialSolution));
  EXPECT_THAT(log, ElementsAre(u"13500", u"13502", u"13503", u"13504", u"13505", u"13506", u"13506"));

  // The van is at C at 08:02, just within its window, and leaves at 08:03. The break may start at
  // 08:04 and ends at 08:06. B is a minute away but opens at 08:10, and A is reached a minute
  // later, at 08:11.
  EXPECT_EQ(Column(u"Stops", u"Name", u"Sequence"), "A,C,Break,B,A");
  EXPECT_EQ(Column(u"Stops", u"StopType", u"Sequence"), "1,0,2,0,1");
  // What B is to receive, 1 2, is picked up at the first depot.
  EXPECT_EQ(Column(u"Stops", u"PickupQuantities", u"Sequence"), "1 2,3,null,null,0 0");
  EXPECT_EQ(Column(u"Stops", u"Status"), "0,0,0,0,0");
  EXPECT_EQ(Column(u"UnassignedStops", u"Name"), "D,E");
  // D is left out by its assignment rule, so no constraint is violated. E asks for a specialty
  // that the van does not have.
  EXPECT_EQ(Column(u"UnassignedStops", u"ViolatedConstraints"), "0,32");
  EXPECT_EQ(Column(u"Routes", u"TotalDistance"), "400");
  EXPECT_EQ(Column(u"Routes", u"EndTime"), "2030-01-07T08:11:00");
  EXPECT_THAT(Column(u"Directions", u"Text"), testing::HasSubstr("BC"));
  for (const StringView name : {u"Routes", u"Directions"}) {
    Envelope extent;
    Must(ForEachRow(*town_.OpenTable(town_.InWorkspace(name)), {}, [&](const IRow& row) {
      if (row.Geometry()) extent.Include(EnvelopeOf(row.Geometry()->Coordinates()));
      return S_OK;
    }));
    // The range runs from 0.001 to 0.005. Shapes left in meters would be about 200 wide and fail.
    EXPECT_NEAR(extent.Width(), 0.003, 0.002) << "200 meters, in degrees";
  }
}

TEST_F(VehicleRouting, HonoursEachWayOfSteeringIt) {
  // With A to C one-way the van returns by E and D: 1 + 1 + 1 + 2 + 1 = 6 minutes. Where the
  // restriction does not apply it turns back at C and needs 4. Most of the cases below tell by
  // these two numbers whether an argument took effect.
  town_.OneWay("ABC").Set("AD", u"Name", u"Lane").Network();
  town_.options.overwrite = true;
  // At gives the middle of a street for two letters, so the square lies around the middle of AB
  // and not around B.
  const auto near_b = [&](double side) {
    const auto [x, y, z, m] = town_.At("AB");
    return std::vector<Coordinate>{
        {x - side, y - side}, {x - side, y + side}, {x + side, y + side}, {x + side, y - side}, {x - side, y - side}};
  };
  const String toll = town_.WriteFeatures({Point("AB", {{u"BarrierType", 2}, {u"Additional_Time", 0.5}})});
  const String slow =
      town_.WriteFeatures({{{GeometryType::Polygon, near_b(25)}, {{u"BarrierType", 1}, {u"Scaled_Time", 3.0}}}});
  // The point lies at D, but its location fields say halfway along AB. If they are used, the van
  // has to make the whole round of 6 minutes; if they are ignored, it goes to D and back in 2.
  const String moved =
      town_.WriteFeatures({Point("D", {{u"SourceID", town_.Network().Definition().FindSource(u"Streets")->id},
                                       {u"SourceOID", town_.StreetId("AB")},
                                       {u"PosAlong", 0.5},
                                       {u"SideOfEdge", 1}})});

  // The toll is passed once and adds 0.5. The polygon covers 50 of the 100 meters of AB, so half a
  // minute becomes 1.5 and the total 7. A travel mode brings its own restrictions, so the empty
  // list beside it changes nothing. An order in the middle of DE would take 4 minutes, but the
  // where clause leaves Lane as the one street to place it on, and the nearest point there is D.
  const struct {
    Arguments arguments;
    const char* time;
  } cases[] = {
      {{}, "6"},
      {{{u"time_units", u"Seconds"}}, "360"},
      {{{u"restrictions", u"Unheard"}}, "4"},
      {{{u"travel_mode", u"Driving Time"}, {u"restrictions", u""}}, "6"},
      {{{u"travel_mode", uR"({"name": "Free", "impedance": "Minutes", "restrictions": ["Unheard"]})"}}, "4"},
      {{{u"attribute_parameter_values",
         Csv("AttributeName,ParameterName,ParameterValue\nOneway,Strength,AVOID_LOW\n")}},
       "4"},
      {{{u"point_barriers", toll}}, "6.5"},
      {{{u"point_barriers", town_.WriteFeatures({FarAway({{u"Name", u"Lost"}})})}}, "6"},
      {{{u"polygon_barriers", slow}}, "7"},
      {{{u"orders", moved}}, "6"},
      {{{u"orders", moved}, {u"ignore_network_location_fields", u"IGNORE"}}, "2"},
      {{{u"orders", town_.Points({"DE"})}, {u"feature_locator_where_clause", u"Streets \"Name = 'Lane'\""}}, "2"},
  };
  for (const auto& [arguments, time] : cases) {
    const ToolRun run = Run(arguments);
    ASSERT_TRUE(run.Succeeded()) << run;
    EXPECT_EQ(Column(u"Routes", u"TotalTime"), time)
        << ToUtf8(arguments.empty() ? u"" : arguments.rbegin()->first) << run;
  }
}

TEST_F(VehicleRouting, LoadsZonesOnlyWithoutClustering) {
  town_.options.overwrite = true;
  const auto [x, y, z, m] = town_.At("B");
  // The triangle reaches 9 meters around B, so C lies outside the van's zone. This matters in the
  // second run alone, as clustering is on by default and the zones then go unused.
  const Shape area{GeometryType::Polygon, {{x - 9, y - 9}, {x, y + 9}, {x + 9, y - 9}, {x - 9, y - 9}}};
  const String zones = town_.WriteFeatures({{area, {{u"RouteName", u"Van"}}}});

  EXPECT_TRUE(Run({{u"route_zones", zones}}).Find(message::kValueNotUsed));
  EXPECT_EQ(Column(u"UnassignedStops", u"Name"), "");
  Run({{u"route_zones", zones}, {u"spatially_cluster_routes", u"NO_CLUSTER"}, {u"populate_route_lines", u"false"}});
  EXPECT_EQ(Column(u"UnassignedStops", u"Name"), "C");
  EXPECT_EQ(Column(u"Routes", u"Shape_Length"), "0");
}

TEST_F(VehicleRouting, ARunCancelledWhileItWritesLeavesTheEarlierOutputsAsTheyWere) {
  town_.options.overwrite = true;
  ASSERT_TRUE(Run({{u"populate_directions", u"true"}}).Succeeded());
  const std::string stops = Column(u"Stops", u"Name"), unassigned = Column(u"UnassignedStops", u"Name");
  // These orders differ from those of the first run: C is missing and Lost cannot be located. An
  // output replaced too early would therefore show in the names.
  const String other_orders = town_.WriteFeatures({Point("B"), FarAway({{u"Name", u"Lost"}})});
  int cancelled = 0;
  // Each round allows one more question before it cancels, so the run is stopped a little later
  // each time. The first run that is not cancelled ends the loop, and the bound keeps it finite.
  for (int questions = 1; questions < 2000; ++questions) {
    const ComPtr<ITrackCancel> cancel = MakeObject<CancelAfter>(questions);
    const ToolRun run = town_.Run(u"SolveVehicleRoutingProblem",
                                  {u"network_dataset=" + town_.NetworkPath(), u"orders=" + other_orders,
                                   u"depots=" + town_.Points({"A"}),
                                   u"routes=" + Csv("Name,FromDepot,ToDepot,LeaveNotBefore\nVan,A,A,08:00\n"),
                                   u"output_workspace_location=" + town_.InWorkspace(), u"distance_units=Meters",
                                   u"default_date=2030-01-07", u"populate_directions=true",
                                   u"ignore_invalid_order_locations=SKIP"},
                                  cancel.Get());
    if (run.outcome != ToolOutcome::Cancelled) break;
    ++cancelled;
    EXPECT_EQ(Column(u"Stops", u"Name"), stops) << "cancelled after " << questions << " questions";
    EXPECT_EQ(Column(u"UnassignedStops", u"Name"), unassigned) << "cancelled after " << questions << " questions";
  }
  EXPECT_GT(cancelled, 0);
}

TEST_F(VehicleRouting, TellsAFailedSolveInWarnings) {
  town_.options.overwrite = true;
  const String orders = town_.WriteFeatures({Point("B"), FarAway({{u"Name", u"Lost"}})});
  const ToolRun halted = Run({{u"orders", orders}, {u"save_route_data", u"true"}});
  ASSERT_TRUE(halted.Succeeded()) << halted;
  // An order that cannot be located stops the solve but not the tool. The tables are still
  // written, with both orders as unassigned and the van without stops.
  EXPECT_EQ(halted.Output(u"solve_succeeded"), u"false");
  EXPECT_EQ(halted.Output(u"out_route_data"), u"");
  EXPECT_TRUE(halted.Find(message::kSolveFailedButContinues) && halted.Find(message::kInvalidLocations)) << halted;
  EXPECT_EQ(Column(u"UnassignedStops", u"Name"), "B,Lost");
  EXPECT_EQ(Column(u"Stops", u"Name"), "");
  EXPECT_EQ(Column(u"Routes", u"Name"), "Van");

  Run({{u"orders", orders}, {u"ignore_invalid_order_locations", u"SKIP"}});
  EXPECT_EQ(Column(u"UnassignedStops", u"Status"), "1");
  // The rows are in the order they were written, not in that of the visits: the order first, then
  // the start and the end at the depot.
  EXPECT_EQ(Column(u"Stops", u"Name"), "B,A,A");
}

TEST_F(VehicleRouting, PlansTheOtherOrdersWhenOneCannotBeReached) {
  const ToolRun run = Run({{u"orders", town_.WriteFeatures({Point("B"), Point("FG"), Point("C")})}});
  ASSERT_TRUE(run.Succeeded()) << run;
  EXPECT_EQ(run.Output(u"solve_succeeded"), u"true");
  EXPECT_TRUE(std::ranges::any_of(run.messages, [](const ToolMessage& message) {
    return message.severity == Severity::Warning && message.text.find(u"\"FG\"") != String::npos;
  })) << run;
  EXPECT_EQ(Column(u"Stops", u"Name", u"Name"), "A,A,B,C");
  EXPECT_EQ(Column(u"UnassignedStops", u"Name"), "FG");
  EXPECT_EQ(Column(u"UnassignedStops", u"ViolatedConstraints"), "512");
}

TEST_F(VehicleRouting, RefusesBadInputAndWritesNothing) {
  town_.options.overwrite = true;
  const String scaling = town_.WriteFeatures({{LineShape({town_.At("A"), town_.At("E")}), {{u"BarrierType", 1}}}});
  // The defaults matter to some cases. Two orders exceed a maximum of 1, and the van's
  // MaxOrderCount of 9 exceeds 8 per route. The directions name clashes with the usual name of the
  // routes output, whatever the case of the letters. The spelling HIERACRCHY is recognised too,
  // since an unknown name would give a warning as Mood does in the last test. Transport is refused
  // although overwriting is on.
  const struct {
    Arguments arguments;
    message::Code code;
  } cases[] = {
      {{{u"output_stops_name", u"../Stops"}}, message::kInvalidOutputName},
      {{{u"output_stops_name", u"Transport/Streets"}}, message::kInvalidOutputName},
      {{{u"output_stops_name", u"Transport"}}, message::kOutputExists},
      {{{u"output_directions_name", u"routes"}}, message::kOutputExists},
      {{{u"service_capabilities", u"'maximum orders' 0"}}, message::kMustBeAtLeastOne},
      {{{u"service_capabilities", u"'FORCE HIERACRCHY BEYOND DISTANCE' -5"}}, message::kMustNotBeNegative},
      {{{u"service_capabilities", u"'MAXIMUM ORDERS' 1"}}, message::kInputNotLoaded},
      {{{u"service_capabilities", u"'MAXIMUM ORDERS PER ROUTE' 8"}}, message::kTooManyOrdersPerRoute},
      {{{u"service_capabilities", u"'MAXIMUM POINT BARRIERS' 0"}, {u"point_barriers", town_.Points({"DE"})}},
       message::kBarriersNotLoaded},
      {{{u"line_barriers", scaling}}, message::kScaledLineBarriers},
      {{{u"travel_mode", u"Flying"}}, message::kUnknownTravelMode},
      {{{u"travel_mode", u"Driving Distance"}}, message::kImpedanceIsNoTime},
      {{{u"time_attribute", u"Meters"}}, message::kNotInDomain},
      {{{u"maximum_snap_tolerance", u"-1"}}, message::kNegativeSearchTolerance},
      {{{u"route_line_simplification_tolerance", u"0"}}, message::kMustBePositive},
      {{{u"save_route_data", u"true"}, {u"populate_route_lines", u"false"}}, message::kRouteDataNeedsLines},
  };
  for (const auto& [arguments, code] : cases) {
    const ToolRun run = Run(arguments);
    EXPECT_TRUE(!run.Succeeded() && run.Find(code) && run.Find(code)->IsError()) << code << run;
    // None of the runs so far has succeeded, so this table can exist just when a refused run has
    // written something.
    EXPECT_FALSE(DatasetTypeAt(town_.InWorkspace(u"UnassignedStops"))) << code;
  }

  ASSERT_TRUE(Run().Succeeded());
  town_.options.overwrite = false;
  EXPECT_FALSE(Run().Succeeded());
}

TEST_F(VehicleRouting, NeverReplacesAnInputWithAnOutput) {
  town_.options.overwrite = true;
  // The vans lie in the output workspace itself, where an output of theirs could take their place.
  ComPtr<IDatasetContainer> workspace;
  Must(OpenDataset(town_.InWorkspace(), &workspace));
  ComPtr<ITable> vans;
  Must(workspace->CreateTable(
      u"Vans", {{u"Name", FieldType::Text}, {u"FromDepot", FieldType::Text}, {u"ToDepot", FieldType::Text}}, &vans));
  ComPtr<IInsertCursor> cursor;
  Must(vans->OpenInsertCursor(&cursor));
  const ComPtr<IRowBuffer> van = vans->CreateRowBuffer();
  for (const StringView field : {u"FromDepot", u"ToDepot"}) Must(van->SetValue(vans->FindField(field), u"A"));
  Must(van->SetValue(vans->FindField(u"Name"), u"Van"));
  Must(cursor->Insert(*van));
  // The row has to be in the table before the tool opens it by its path.
  Must(cursor->Flush());
  const String routes = town_.InWorkspace(u"Vans");

  ASSERT_TRUE(Run({{u"routes", routes}}).Succeeded());
  // The output is called vans and the input Vans, so names are compared without regard to case.
  // Overwriting is on, yet an input has to be refused as a target.
  for (const char16_t* output : {u"output_routes_name", u"output_unassigned_stops_name", u"output_stops_name"}) {
    const ToolRun run = Run({{u"routes", routes}, {output, u"vans"}});
    EXPECT_FALSE(run.Succeeded()) << ToUtf8(output) << run;
    EXPECT_TRUE(std::ranges::any_of(run.messages, [](const ToolMessage& message) {
      return message.code == message::kOutputExists && message.IsError();
    })) << ToUtf8(output);
    EXPECT_EQ(Column(u"Vans", u"FromDepot"), "A") << ToUtf8(output);
  }
}

TEST_F(VehicleRouting, ForcesTheHierarchyOnlyBeyondTheServicesDistance) {
  town_.Definition().attributes.push_back({.name = u"Rank",
                                           .usage = AttributeUsage::Hierarchy,
                                           .data_type = AttributeDataType::Integer,
                                           .edge_default = 1});
  town_.options.overwrite = true;
  // A and C, the places farthest apart, are 200 meters from each other. That is beyond 199, so the
  // hierarchy is forced although the call says NO_HIERARCHY, and it is within 201, so there the
  // call's choice stands. The unknown Mood is reported but does not stop the run.
  for (const auto& [meters, forced] : {std::pair(u"199", true), std::pair(u"201", false)}) {
    const ToolRun run =
        Run({{u"service_capabilities", Concat(u"'FORCE HIERARCHY BEYOND DISTANCE' ", meters, u";Mood 1")},
             {u"use_hierarchy_in_analysis", u"NO_HIERARCHY"}});
    EXPECT_TRUE(run.Succeeded() && run.Find(message::kUnknownConstraint)) << run;
    EXPECT_EQ(run.Find(message::kHierarchyForced) != nullptr, forced) << run;
  }
}

}  // namespace
}  // namespace trellion
