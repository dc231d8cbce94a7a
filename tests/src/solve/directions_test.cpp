/*
 * Drives the Directions tool on a route layer and checks the files, layer contents and messages
 * that result. The fixture gives the streets from A over B to C the name High Street, so that a
 * known name can be looked for in the text. Its layer is unsolved, and overwriting is on because
 * tests write the same default file again or remake the layer Route. The last two tests go past
 * the tool and call the library with an open analysis.
 */
#include <filesystem>

#include "host/api/catalog.h"
#include "src/framework/directions_features.h"
#include "tests/src/solve/route_town.h"
#include "tests/support/stored_layer.h"

namespace trellion {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

struct DirectionsTool : testing::Test {
  DirectionsTool() {
    town.Set("ABC", u"Name", u"High Street");
    town.options.overwrite = true;
    town.MakeRoute();
    town.Add(town.Points({"AD", "C"}));
  }

  std::string Written(const String& name) {
    std::string bytes;
    Must(ReadFile(town.Path(name), &bytes));
    return bytes;
  }

  RouteTown town;
};

TEST_F(DirectionsTool, SolvesAndWritesEachKindOfFile) {
  const String style = town.Write(u"count.xsl", R"x(
      <xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:output method="text"/>
        <xsl:template match="/">routes: <xsl:value-of select="count(//Route)"/></xsl:template></xsl:stylesheet>)x");
  const String named = u"out_directions_file=" + town.Path(u"trip.out");
  // A name whose extension is the type's, in any case, is kept; another one's is replaced, and the user is told.
  const String shouted = u"out_directions_file=" + town.Path(u"Trip.TXT");
  // Without a name the file is called after the layer. The type is XML unless given, and a
  // stylesheet's output keeps the name trip.out, while the HTML run turns trip.out into trip.html.
  for (const auto& [arguments, file, text] : std::vector<std::tuple<StringArray, String, std::string>>{
           {{}, u"Route_Directions.xml", "street=\"High Street\""},
           {{u"file_type=TEXT"}, u"Route_Directions.txt", "High Street"},
           {{u"file_type=HTML", named}, u"trip.html", "<html"},
           {{named, u"stylesheet=" + style}, u"trip.out", "routes: 1"},
           {{u"file_type=TEXT", shouted}, u"Trip.TXT", "High Street"},
       }) {
    const ToolRun run = town.OnRoute(u"Directions", arguments);
    ASSERT_EQ(run.Output(u"out_directions_file"), town.Path(file)) << run;
    EXPECT_THAT(Written(file), HasSubstr(text));
    // Only trip.html differs from the name that was asked for, so only that run reports a changed
    // value.
    EXPECT_EQ(run.Find(message::kValueChanged) != nullptr, file == u"trip.html") << run;
  }
  // Half of AD, then AB and BC, at a minute a street: 0.5 + 1 + 1 = 2.5. The tool has stored its
  // solve in the layer.
  EXPECT_THAT(town.Numbers(u"Route/Routes", u"Total_Minutes"), AreNear({2.5}));
}

TEST_F(DirectionsTool, LeavesTheLayerAsSolveWould) {
  town.MakeRoute({u"time_of_day=2030-01-07T08:00:00"});
  town.Add(town.Points({"A", "D"}));
  ASSERT_THAT(town.OnRoute(u"Solve"), Succeeds());
  // The third stop opens at 8:10. From A by way of D to B takes three minutes, so the vehicle
  // arrives at 8:03 and waits 7; a stale solution would have no wait.
  town.Add(town.WriteFeatures({{town.Near("B", 0), {{u"TimeWindowStart", *ParseIsoDate(u"2030-01-07T08:10:00")}}}}));
  ASSERT_THAT(town.OnRoute(u"Directions"), Succeeds());
  EXPECT_THAT(town.Numbers(u"Route/Routes", u"TotalWait_Minutes"), AreNear({7}, 1e-3));
  EXPECT_THAT(town.Column(u"Route/Directions", u"Text"), HasSubstr("High Street"));
}

// The second run gives no arguments, so what its file shows has to come from settings kept with
// the layer. The unknown language is not fatal: it brings a warning and the text falls back to
// English.
TEST_F(DirectionsTool, StartsFromItsLastSettings) {
  EXPECT_THAT(town.OnRoute(u"Directions", {u"report_units=feet", u"report_time=NO_REPORT_TIME", u"language=tlh",
                                           u"style_name=ZE Dededi"}),
              WarnsOf(message::kLanguageNotOffered));
  EXPECT_THAT(town.OnRoute(u"Directions"), Succeeds());
  EXPECT_THAT(Written(u"Route_Directions.xml"), AllOf(HasSubstr("lengthUnits=\"Feet\""), HasSubstr("ZE Dededi"),
                                                      HasSubstr("language=\"en\""), Not(HasSubstr("minutes="))));
}

TEST_F(DirectionsTool, AFailedRunLeavesTheLayersSettingsAsTheyWere) {
  EXPECT_THAT(town.OnRoute(u"Directions", {u"report_units=feet", u"style_name=ZE Dededi",
                                           u"out_directions_file=" + town.Path(u"nowhere/trip.xml")}),
              FailsWith(message::kCannotSaveDirections));
  EXPECT_THAT(town.OnRoute(u"Directions"), Succeeds());
  EXPECT_THAT(Written(u"Route_Directions.xml"), AllOf(Not(HasSubstr("Feet")), Not(HasSubstr("ZE Dededi"))));

  // Nor does the solve that it needed outlast it.
  const std::string routes = town.Column(u"Route/Routes", u"Total_Minutes");
  // Both columns are read before the stop is added, so they hold the last good run's results. The
  // failing run has to solve with three stops and then undo that.
  const std::string points = town.Column(u"Route/DirectionPoints", u"Text");
  town.Add(town.Points({"A"}));
  EXPECT_THAT(town.OnRoute(u"Directions", {u"out_directions_file=" + town.Path(u"nowhere/trip.xml")}),
              FailsWith(message::kCannotSaveDirections));
  EXPECT_EQ(town.Column(u"Route/Routes", u"Total_Minutes"), routes);
  EXPECT_EQ(town.Column(u"Route/DirectionPoints", u"Text"), points);

  // Without travel times the time attribute is not used, so it cannot spoil the layer's later solves.
  EXPECT_THAT(town.OnRoute(u"Directions", {u"report_time=NO_REPORT_TIME", u"time_attribute=Meters"}),
              AllOf(Succeeds(), WarnsOf(message::kValueNotUsed)));
  EXPECT_THAT(town.OnRoute(u"Solve"), Succeeds());
  // Meters was given while times were off and must not have been kept: with times on again it
  // would be refused, as RefusesWhatItCannotDo shows.
  EXPECT_THAT(town.OnRoute(u"Directions", {u"report_time=REPORT_TIME"}), Succeeds());
  EXPECT_THAT(Written(u"Route_Directions.xml"), HasSubstr("minutes="));
}

TEST_F(DirectionsTool, TimesAShortestRouteByTheTimeAttribute) {
  // The route is chosen by length, but the two streets from A to C still have to be timed, at a
  // minute each.
  town.MakeRoute({u"travel_mode=Driving Distance"});
  town.Add(town.Points({"A", "C"}));
  EXPECT_THAT(town.OnRoute(u"Directions"), Succeeds());
  EXPECT_THAT(Written(u"Route_Directions.xml"), HasSubstr("minutes=\"2\""));
}

TEST_F(DirectionsTool, RefusesWhatItCannotDo) {
  town.MustRun(u"MakeODCostMatrixAnalysisLayer", {u"network_data_source=" + town.NetworkPath(), u"layer_name=Matrix"});
  EXPECT_THAT(town.Run(u"Directions", {u"in_network_analysis_layer=Matrix"}), FailsWith(message::kWrongKindOfAnalysis));
  // Meters is no measure of time, a single angle bracket is not well-formed XML, and the folder
  // nowhere does not exist.
  for (const auto& [argument, code] : std::vector<std::pair<String, message::Code>>{
           {u"time_attribute=Meters", message::kNotInDomain},
           {u"stylesheet=" + town.Write(u"broken.xsl", "<"), message::kCannotMakeDirections},
           {u"out_directions_file=" + town.Path(u"nowhere/trip.xml"), message::kCannotSaveDirections},
       })
    EXPECT_THAT(town.OnRoute(u"Directions", {argument}), FailsWith(code));

  // Even with overwriting allowed, a stylesheet is not replaced by what it makes, under any of its names.
  const String style = town.Write(u"own.xsl", R"x(<xsl:stylesheet version="1.0"
      xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:template match="/">made</xsl:template></xsl:stylesheet>)x");
  std::filesystem::create_symlink(ToUtf8(style), ToUtf8(town.Path(u"link.xsl")));
  // Three spellings of one file: its plain path, one with a dot in it and a symbolic link.
  // Comparing the paths as text would catch the first alone.
  for (const String& file : {style, town.Path(u"./own.xsl"), town.Path(u"link.xsl")})
    EXPECT_THAT(town.OnRoute(u"Directions", {u"stylesheet=" + style, u"out_directions_file=" + file}),
                FailsWith(message::kDatasetExists));
  EXPECT_THAT(Written(u"own.xsl"), HasSubstr("xsl:template"));
}

TEST_F(DirectionsTool, ServesAFleet) {
  town.MustRun(u"MakeVehicleRoutingProblemLayer", {u"in_network_dataset=" + town.NetworkPath(),
                                                   u"out_network_analysis_layer=Route", u"time_impedance=Minutes"});
  EXPECT_THAT(town.Add(town.Points({"A"}), {u"sub_layer=Depots"}), Succeeds());
  EXPECT_THAT(town.Add(town.Points({"C"}), {u"sub_layer=Orders"}), Succeeds());
  // The van starts and ends at the depot A that was added above.
  EXPECT_THAT(town.Add(town.Write(u"vans.csv", "Name,FromDepot,ToDepot\nVan,A,A\n"), {u"sub_layer=Routes"}),
              Succeeds());
  EXPECT_THAT(town.OnRoute(u"Directions", {u"file_type=TEXT"}), Succeeds());
  EXPECT_THAT(Written(u"Route_Directions.txt"), AllOf(HasSubstr("Van"), HasSubstr("High Street")));
}

TEST_F(DirectionsTool, AWalkIsWordedForWalking) {
  RouteTown village;
  // The type is changed before the layer is made from that mode. The fixture's own town is the
  // counterpart: its mode is unaltered and gets the printed style.
  village.Definition().travel_modes[0].type = u"walk";
  village.MakeRoute();
  for (auto [place, style] : {std::pair(&village, kWalkingStyle), {&town, kPrintedStyle}}) {
    ComPtr<IAnalysisContext> analysis;
    Must(place->Utilities()->Open(u"Route", &analysis));
    DirectionsTexts texts;
    Must(GetDirectionsAgentSettings(*analysis, true, &texts));
    EXPECT_EQ(texts.style_name, style);
  }
}

TEST_F(DirectionsTool, FeaturesHaveARowForEachInstructionAndNote) {
  town.Add(town.WriteFeatures({{town.Near("E", 0), {{u"Attr_Minutes", 5.0}}}}));
  const ComPtr<INetworkContext> context = StoredContext(town, u"Route");
  Must(context->Solver()->Solve(*context, nullptr, nullptr, nullptr));
  FieldDefs fields = CreateDirectionsFields();
  ComPtr<ITable> routes, rows;
  Must(context->OpenClass(u"Routes", &routes));
  Must(CopyShapeFieldGeometryDef(fields, *routes));
  Must(CreateRecordSet(fields, &rows));
  const auto messages = CreateMessages();

  // A wrong unit fails the call, while the unknown style below brings just a warning. That warning
  // is the first message, so the failure left none.
  EXPECT_EQ(WriteDirectionsFeatures(*context, *rows, nullptr, {u"Kilometer"}, nullptr, *messages), E_FAIL);
  Must(WriteDirectionsFeatures(*context, *rows, nullptr, {.length_units = u"meters", .style_name = u"Sung"}, nullptr,
                               *messages));
  EXPECT_EQ(messages->Messages().at(0).code, message::kStyleNotOffered);
  // A street is 100 metres long: half of AD, then AB and BC joined in one instruction as they
  // share a name, then one street to E.
  EXPECT_EQ(ColumnText(*rows, u"DriveDistance", {.where = u"Shape IS NOT NULL"}), "50,200,100");
  EXPECT_EQ(ColumnText(*rows, u"Type", {.where = u"SubItemType = 2 AND ArriveTime IS NULL"}), "9");

  for (const auto& [type, row_count, line_count] :
       {std::tuple(u"completenoevents", 8, 3), {u"INSTRUCTIONSONLY", 7, 0}, {u"SUMMARYONLY", 0, 0}}) {
    // The table is emptied first, since the counts are for one output type at a time.
    Must(rows->Truncate());
    Must(WriteDirectionsFeatures(*context, *rows, nullptr, {.output_type = type}, nullptr, *messages));
    std::pair<std::int32_t, std::int32_t> counts;
    Must(rows->RowCount({}, &counts.first));
    Must(rows->RowCount({.where = u"Shape IS NOT NULL"}, &counts.second));
    EXPECT_EQ(counts, std::pair(row_count, line_count)) << ToUtf8(type);
  }

  fields.SetSpatialReference(Epsg(4326).Get());
  Must(CreateRecordSet(fields, &rows));
  // The field definition and the call are given the same coordinate system, in which the town lies
  // near longitude 9.
  Must(WriteDirectionsFeatures(*context, *rows, Epsg(4326).Get(), {.output_type = u"STANDARD"}, nullptr, *messages));
  double longitude = 0;
  Must(ForEachRow(*rows, {.where = u"Shape IS NOT NULL"},
                  [&](const IRow& row) { return Return(&longitude, row.Geometry()->Coordinates().points[0].x); }));
  EXPECT_NEAR(longitude, 9, 0.01);
}

}  // namespace
}  // namespace trellion
