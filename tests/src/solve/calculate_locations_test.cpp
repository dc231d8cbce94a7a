/*
 * Runs the CalculateLocations tool, which stores in the input's own fields where each feature lies
 * on the network, and checks those fields, the messages and what failed runs leave behind. The
 * Calculate helper adds the input and the network to a test's arguments, and results are read back
 * from the same dataset. One test passes the stored fields on to AddLocations and solves the
 * route, so what one tool writes has to be what the other reads. The final test also calls
 * CalculateAndWriteLocations directly, past the tool's validation.
 */
#include "src/solve/calculate_locations.h"
#include "host/api/catalog.h"
#include "src/framework/row_copy.h"
#include "src/solve/location_fields.h"
#include "src/solve/location_writer.h"
#include "tests/src/solve/route_town.h"

namespace trellion {
namespace {

// The arguments are taken by value because the input and the network are added to them. A run on a
// layer calls town.Run itself, as it gives no network dataset.
ToolRun Calculate(RouteTown& town, const String& input, StringArray arguments = {}, ITrackCancel* cancel = nullptr) {
  arguments.insert(arguments.end(), {u"in_point_features=" + input, u"in_network_dataset=" + town.NetworkPath()});
  return town.Run(u"CalculateLocations", arguments, cancel);
}

/// Copies features into a shapefile in longitude and latitude.
String AsShapefile(RouteTown& town, const String& path, const String& name) {
  const ComPtr<ITable> source = town.OpenTable(path);
  ComPtr<IWorkspace> folder;
  ComPtr<ITable> copy;
  Must(OpenDataset(town.Folder(), &folder));
  Must(folder->CreateTable(name, {ShapeField({As<IFeatureClass>(source)->ShapeType(), Epsg(kWgs84)})}, &copy));
  Must(CopyRowsThroughBuffer(copy.Get(), source.Get()));
  return town.Path(name + u".shp");
}

TEST(CalculateLocations, StoresWherePointsLie) {
  RouteTown town;
  // Status starts at 9, so the 0 and 1 checked below must have been written by the tool.
  const String points = town.WriteFeatures({
      {town.Near("AB", 10, 0.25), {{u"Status", 9}}},
      {town.Near("BC", 900), {{u"Status", 9}}},
  });
  EXPECT_THAT(Calculate(town, points, {u"search_tolerance=100 Meters", u"snap_X_field=East", u"snap_Y_field="}),
              Says(Severity::Warning, u"1 features located out of 2. Not located: ObjectID 2."));

  // A point that is not located gets -1 for the street and the distance, since a distance of 0
  // would mean a point on the street itself. Its PosAlong and East are 0.
  EXPECT_THAT(town.Numbers(points, u"SourceOID"), AreNear({1.0 * town.StreetId("AB"), -1}));
  EXPECT_THAT(town.Numbers(points, u"PosAlong"), AreNear({0.25, 0}));
  EXPECT_THAT(town.Numbers(points, u"SideOfEdge"), AreNear({2, 1}));
  EXPECT_THAT(town.Numbers(points, u"East"), AreNear({town.At("AB", 0.25).x, 0}));
  EXPECT_THAT(town.Numbers(points, u"DistanceToNetworkInMeters"), AreNear({10, -1}));
  EXPECT_EQ(town.Column(points, u"Status"), "0,1");
  // East was given in place of SnapX, so no SnapX is added. Points get no Locations either, the
  // field that holds the ranges of lines and polygons.
  for (const StringView absent : {u"SnapX", u"SnapY", u"SnapZ", u"Locations"})
    EXPECT_EQ(town.OpenTable(points)->FindField(absent), kNoField) << ToUtf8(absent);
}

TEST(CalculateLocations, StoredLocationsGiveTheSameRouteAsShapes) {
  const auto square = [](Coordinate middle) {
    const auto [x, y] = std::pair(middle.x, middle.y);
    return Shape{GeometryType::Polygon,
                 {{x - 9, y - 9}, {x - 9, y + 9}, {x + 9, y + 9}, {x + 9, y - 9}, {x - 9, y - 9}}};
  };
  RouteTown town;
  town.options.overwrite = true;
  // Status is a text field of the input's own here, so the tool must leave "Open" in it and not
  // write its number there.
  const String stops = town.WriteFeatures({{town.Near("AB", 4, 0.25), {{u"Status", u"Open"}}}, {town.Near("C", 0)}});
  ASSERT_THAT(Calculate(town, stops), Succeeds());
  EXPECT_THAT(town.Column(stops, u"Status"), testing::StartsWith("Open"));

  for (const auto& [sub_layer, shape] : {
           std::pair(u"sub_layer=PolylineBarriers",
                     LineShape({town.Near("BC", 9).points[0], town.Near("BC", -9).points[0]})),
           {u"sub_layer=PolygonBarriers", square(town.At("BC"))},
       }) {
    const String barrier = town.WriteFeatures({{shape}});
    ASSERT_THAT(Calculate(town, barrier), Says(Severity::Info, u"1 features located out of 1."));
    // With its shape moved off the streets, only the stored ranges can make it a barrier.
    Must(ForEachRow(*town.OpenTable(barrier), {}, [&](IRow& row) {
      Shape moved = shape;
      for (Coordinate& point : moved.points) point.y += 1000;
      RETURN_IF_FAILED(row.SetShape(moved));
      return row.Store();
    }));
    // A new layer drops the barrier of the pass before, so each kind of barrier has to close BC by
    // itself.
    town.MakeRoute();
    EXPECT_THAT(town.Add(stops, {u"field_mappings=SourceID SourceID;SourceOID SourceOID;PosAlong PosAlong;"
                                 u"SideOfEdge SideOfEdge"}),
                Says(Severity::Info, u"2 features located out of 2."));
    EXPECT_THAT(town.Add(barrier, {sub_layer, u"field_mappings=Locations Locations"}), Succeeds());
    // With BC blocked, the route turns back from 0.25 of AB to A and goes round by D and E to C.
    EXPECT_EQ(town.SolvedPath(), "ADEC");
    EXPECT_THAT(town.Numbers(u"Route/Routes", u"Total_Minutes"), AreNear({4.25}));
  }
}

TEST(CalculateLocations, KeepsOffWhatTheModeOrTheLayerCloses) {
  RouteTown town;
  town.Close(u"AB");
  // Without its restrictions this mode may use the closed AB, as the case of Driving Distance
  // below expects.
  town.Definition().travel_modes[1].restrictions.clear();
  const String point = town.WriteFeatures({{town.Near("AB", -5, 0.8)}});
  for (const auto& [argument, street] : {std::pair(u"travel_mode=#", "BC"),
                                         {u"travel_mode=Driving Distance", "AB"},
                                         {u"search_query=Streets \"Name = 'DE'\"", "DE"},
                                         {u"exclude_restricted_elements=INCLUDE", "AB"}}) {
    EXPECT_THAT(Calculate(town, point, {argument}), Succeeds());
    EXPECT_THAT(town.Numbers(point, u"SourceOID"), AreNear({1.0 * town.StreetId(street)})) << ToUtf8(argument);
  }

  town.MakeRoute({u"travel_mode=Driving Distance"});
  town.Add(point, {u"search_tolerance=1"});
  // No network and no travel mode are given: both come from the layer, whose mode opens AB.
  EXPECT_THAT(town.Run(u"CalculateLocations", {u"in_point_features=Route/Stops"}), Succeeds());
  EXPECT_THAT(town.Numbers(u"Route/Stops", u"SourceOID"), AreNear({1.0 * town.StreetId("AB")}));
}

TEST(CalculateLocations, WritesIntoAShapefileOfPoints) {
  RouteTown town;
  const String points = AsShapefile(town, town.WriteFeatures({{town.Near("AB", 10)}}), u"points");
  EXPECT_THAT(Calculate(town, points), Succeeds());
  // Field names in a shapefile have at most 10 characters, so the distance goes into Distance and
  // not DistanceToNetworkInMeters. The margin of 0.05 allows for the way through longitude and
  // latitude.
  EXPECT_THAT(town.Numbers(points, u"Distance"), AreNear({10}, 0.05));
  // A name given by the user is refused and not shortened: ShareOfTheStreet has 16 characters.
  EXPECT_THAT(Calculate(town, points, {u"position_field=ShareOfTheStreet"}),
              testing::AllOf(FailsWith(message::kCannotAddField), FailsWith(message::kCannotAddLocationFields)));
}

TEST(CalculateLocations, RefusesBadInput) {
  RouteTown town;
  const String points = town.Points({"A"});
  const String lines = town.WriteFeatures({{LineShape({town.At("A"), town.At("E")})}});
  const String read_only = town.Write(u"points.geojson", R"({"type": "Point", "coordinates": [9, 49.6]})");
  // Field names match without regard to case: objectid is the ObjectID, and snapx is the SnapX
  // that the X field has by default. The cases with match_type=# leave that parameter unset, so
  // the fault lies in the input itself.
  for (const auto& [input, argument, code] : std::vector<std::tuple<String, String, message::Code>>{
           {points, u"search_tolerance=-1", message::kNegativeSearchTolerance},
           {points, u"side_field=objectid", message::kObjectIdAsLocationField},
           {points, u"search_criteria=Streets NONE", message::kNothingToSnapTo},
           {points, u"source_ID_field=Name", message::kWrongFieldType},
           {points, u"snap_Y_field=snapx", message::kOutputNameUsedTwice},
           {points, u"travel_mode=Flying", message::kNotInDomain},
           {AsShapefile(town, lines, u"lines"), u"match_type=#", message::kShapefileCannotHoldRanges},
           {read_only, u"match_type=#", message::kReadOnlyInput},
       })
    EXPECT_THAT(Calculate(town, input, {argument}), FailsWith(code));
  // A fault of a search query is told under its parameter.
  const ToolRun run = Calculate(town, points, {u"search_query=Streets load_extension('x')"});
  EXPECT_TRUE(std::ranges::any_of(run.messages, [](const ToolMessage& message) {
    return message.IsError() && message.parameter_name == u"search_query" &&
           message.text.find(u"It calls \"load_extension\"") != String::npos;
  })) << run;
}

TEST(CalculateLocations, WritesAllRowsOrNone) {
  RouteTown town;
  const String points = town.WriteFeatures({{town.Near("AB", 0)}, {town.Near("BC", 0)}});
  // This run stores PosAlong 0.5 for both points. The failing runs on them search for street ends,
  // which would store 0 or 1, so the last check shows whether one of them wrote.
  ASSERT_THAT(Calculate(town, points), Succeeds());

  const ToolRun cancelled = Calculate(town, points, {u"search_criteria=Streets END"}, MakeObject<CancelAfter>(2).Get());
  EXPECT_EQ(cancelled.result, E_ABORT);
  EXPECT_THAT(cancelled, Says(Severity::Abort, u"Cancelled."));
  EXPECT_THAT(Calculate(town, points, {u"search_criteria=Streets END", u"snap_X_field=SourceID"}),
              FailsWith(message::kWrongFieldType));

  // Nor does a run that is stopped leave the fields that it added.
  const String fresh = town.WriteFeatures({{town.Near("AB", 0)}, {town.Near("BC", 0)}});
  int questions = 1;
  // Each pass lets the run go one question further before it is cancelled, until one gets through.
  // The stops thus fall at different steps, and after each the added fields must be gone again.
  for (ToolRun run; !(run = Calculate(town, fresh, {}, MakeObject<CancelAfter>(questions).Get())).Succeeded();
       ++questions) {
    ASSERT_EQ(run.result, E_ABORT) << run;
    EXPECT_EQ(town.OpenTable(fresh)->FindField(u"PosAlong"), kNoField) << questions;
  }
  // A final count of 3 or more means that at least the runs with 1 and 2 were cancelled and
  // checked.
  EXPECT_GT(questions, 2);

  // Past the validation, a value that its field refuses fails the run.
  const auto tool = MakeObject<GPTQCalculateLocationFields>();
  GPParameters parameters;
  Must(tool->get_ParameterList(&parameters));
  // Shape cannot take the value of a location field. Setting it here and calling the write
  // directly lets the field itself refuse the value.
  parameters[kFirstLocationFieldParameter].SetText(u"Shape");
  ComPtr<INetworkLocator> locator;
  Must(OpenLocator(town.Network(), {.agents = {{u"Streets", SnapType::End}}}, nullptr, &locator));
  EXPECT_TRUE(FAILED(CalculateAndWriteLocations(*tool, *As<IFeatureClass>(town.OpenTable(points)), points, *locator,
                                                nullptr, parameters, nullptr, *CreateMessages())));
  EXPECT_THAT(town.Numbers(points, u"PosAlong"), AreNear({0.5, 0.5}));
}

}  // namespace
}  // namespace trellion
