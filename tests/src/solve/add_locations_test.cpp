/*
 * Runs the AddLocations tool on a street network and checks its messages, the rows it stores in
 * Route/Stops and what stays in the layer when a run fails or is cancelled. Each of these tests
 * builds its own town and makes the route layer before the first load. Input passes to Add as the
 * name of a dataset, and results are read back from the layer's tables. A layer keeps its stops,
 * search tolerance and search criteria between loads, so the order of loads within a test matters.
 * The last test reads default tolerances from the registry instead.
 */
#include "host/geodatabase/field_values.h"
#include "platform/registry.h"
#include "src/framework/search_criteria.h"
#include "tests/src/solve/route_town.h"

namespace trellion {
namespace {

// The input field "name" fills "Name" although the case differs. A row out of reach is still
// stored, and its Status of 1 tells it from a located one.
TEST(AddLocations, MapsNamesakesAndCountsWhatIsInReach) {
  RouteTown town;
  town.MakeRoute();
  const String stops = town.WriteFeatures({
      {town.Near("AB", 10, 0.25), {{u"name", u"Near"}, {u"SourceID", 77}}},
      {town.Near("BC", 200), {{u"name", u"Far"}, {u"SourceID", 77}}},
  });

  // 0.1 kilometers is 100 meters, so the stop 10 meters off AB is found and the one 200 meters off
  // BC is not.
  EXPECT_THAT(town.Add(stops, {u"search_tolerance=0.1 Kilometers"}),
              Says(Severity::Warning, u"1 features located out of 2. Not located: ObjectID 2 (Far)."));
  EXPECT_EQ(town.Column(u"Route/Stops", u"Name"), "Near,Far");
  EXPECT_EQ(town.Column(u"Route/Stops", u"Status"), "0,1");
  EXPECT_NEAR(town.Numbers(u"Route/Stops", u"PosAlong")[0], 0.25, 1e-6);

  // The layer remembers the tolerance.
  EXPECT_THAT(town.Add(stops), Says(Severity::Warning, u"1 features located out of 2."));
  // A tolerance of 300 reaches the second stop too. The two loads before left four rows, and after
  // CLEAR the ids start again at 1, so they read 1,2 and not 5,6.
  EXPECT_THAT(town.Add(stops, {u"search_tolerance=300", u"append=CLEAR"}),
              testing::AllOf(Says(Severity::Info, u"All existing locations removed."),
                             Says(Severity::Info, u"2 features located out of 2.")));
  EXPECT_EQ(town.Column(u"Route/Stops", u"ObjectID"), "1,2");
}

// One of the eight rows is located. The message names five of the other seven and counts the
// remaining 2, while the log has to name all seven.
TEST(AddLocations, NamesTheFirstRowsThatWereNotLocatedAndLogsThemAll) {
  RouteTown town;
  town.MakeRoute();
  std::vector<Town::Feature> features = {{town.Near("AB", 10), {{u"name", u"Near"}}}};
  // The located row takes ObjectID 1, so "Far 1" gets ObjectID 2, and the loop over the log looks
  // for the name numbered id - 1.
  for (int far = 1; far <= 7; ++far) features.push_back({town.Near("BC", 900), {{u"name", u"Far " + ToString(far)}}});
  String log;
  town.options.server_log = [&](StringView line) { log += Concat(line, u"\n"); };

  EXPECT_THAT(town.Add(town.WriteFeatures(features), {u"search_tolerance=100 Meters"}),
              Says(Severity::Warning,
                   u"1 features located out of 8. Not located: ObjectID 2 (Far 1), ObjectID 3 (Far 2), "
                   u"ObjectID 4 (Far 3), ObjectID 5 (Far 4), ObjectID 6 (Far 5), and 2 more, listed "
                   u"in the server log (--verbose)."));
  for (int id = 2; id <= 8; ++id)
    EXPECT_NE(log.find(Concat(u"Not located: ObjectID ", ToString(id), u" (Far ", ToString(id - 1), u").")),
              String::npos)
        << ToUtf8(log);
}

// Rank puts input row 2 first, then row 1, then row 3. The stored columns are checked in that
// order, while the messages name rows by their place in the input.
TEST(AddLocations, SortsMapsAndSnaps) {
  RouteTown town;
  town.MakeRoute();
  // 9007199254740993 is 2^53 + 1, which lies halfway between two doubles and rounds to the even
  // one, 2^53. The 2^53 + 2 of row 2 has a double of its own.
  const String stops = town.WriteFeatures({
      {town.Near("AB", 30),
       {{u"Label", String(600, u'b')},
        {u"Rank", 2},
        {u"Big", u"9007199254740993"},
        {u"Due", u"2030-01-07T09:00:00.9996+01:00"}}},
      {town.Near("BC", -30),
       {{u"Label", u"a"}, {u"Rank", 1}, {u"Big", u"9007199254740994"}, {u"Due", u"2030-01-07T10:00"}}},
      {town.Near("AB", 30), {{u"Label", u""}, {u"Rank", 3}}},
  });

  // Each mapping gives the target field, the source field and a default, with # for a part left
  // out. RouteName and TimeWindowStart thus have a default alone, and TimeWindowEnd falls back on
  // its default where Due has no value.
  const ToolRun run =
      town.Add(stops, {u"field_mappings=Name Label #;RouteName # 'Van 1';Attr_Minutes Big #;"
                       u"TimeWindowStart # 2030-01-07T08:30+05:00;TimeWindowEnd Due 2030-01-07T17:29:59.9996",
                       u"sort_field=Rank", u"snap_to_position_along_network=SNAP", u"snap_offset=2 Meters"});
  EXPECT_THAT(run, Says(Severity::Warning,
                        u"longer than 500 characters were cut to fit the field Name: 1 of them, the first in row 1."));
  // What else the fields cannot hold as it was given is told too.
  EXPECT_THAT(run, Says(Severity::Warning,
                        u"Row 1: the value of \"Attr_Minutes\", 9007199254740993, lies beyond 2^53, where "
                        u"double-precision numbers do not hold every integer, and was stored as 9007199254740992."));
  // Once, by the row given, and not again by the row stored.
  EXPECT_THAT(gdb::TakeNotANumberWarnings(), testing::IsEmpty());
  EXPECT_THAT(run, Says(Severity::Warning,
                        u"The default time of \"TimeWindowStart\" in the field mappings is given at UTC+05:00, and "
                        u"was read as the time of day it gives, without the offset."));
  // 59.9996 seconds are 59,999.6 milliseconds. The nearest whole number is 60,000, which carries
  // into the minute and gives 17:30:00.
  EXPECT_THAT(run, Says(Severity::Warning,
                        u"The default time of \"TimeWindowEnd\" in the field mappings, 2030-01-07T17:29:59.9996, is "
                        u"given to a fraction of a millisecond, and was read to the nearest one, as "
                        u"2030-01-07T17:30:00."));
  // The offset is dropped and not applied: 08:30+05:00 stays 08:30 and does not become 03:30.
  EXPECT_EQ(town.Column(u"Route/Stops", u"TimeWindowStart"),
            "2030-01-07T08:30:00,2030-01-07T08:30:00,2030-01-07T08:30:00");
  EXPECT_THAT(run, Says(Severity::Warning,
                        u"Row 1: the time of \"TimeWindowEnd\", 2030-01-07T09:00:00.9996+01:00, is given at UTC+01:00 "
                        u"and to a fraction of a millisecond, and was read as 2030-01-07T09:00:01."));
  // In the order of Rank: row 2 as given, row 1 rounded up to the full second, and row 3, which
  // has no Due, with the default.
  EXPECT_EQ(town.Column(u"Route/Stops", u"TimeWindowEnd"),
            "2030-01-07T10:00:00,2030-01-07T09:00:01,2030-01-07T17:30:00");
  EXPECT_THAT(town.Column(u"Route/Stops", u"Name"), testing::StartsWith("a,bbb"));
  // An empty text is kept, as a copy keeps it, and not made none.
  EXPECT_THAT(town.Column(u"Route/Stops", u"Name"), testing::EndsWith("bbb,"));
  EXPECT_EQ(town.Column(u"Route/Stops", u"RouteName"), "Van 1,Van 1,Van 1");
  // Snapping puts each stop 2 meters from its street and keeps it on its side: -30 becomes -2 and
  // 30 becomes 2. Both are measured from B, the corner that AB and BC share.
  const std::vector<Shape> shapes = town.Shapes(u"Route/Stops");
  EXPECT_THAT((std::vector{shapes[0].points[0].y - town.At("B").y, shapes[1].points[0].y - town.At("B").y}),
              AreNear({-2, 2}));
}

// GeoJSON may give a number that is not finite, which a field of texts keeps as a text that no one wrote: told once for
// each field and text, by the row given.
TEST(AddLocations, TellsANumberThatIsNotFiniteGivenToAFieldOfTexts) {
  RouteTown town;
  town.MakeRoute();
  const String stops = town.Write(u"odd.geojson", R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Name": NaN}, "geometry": {"type": "Point", "coordinates": [0, 0]}},
    {"type": "Feature", "properties": {"Name": Infinity, "RouteName": -Infinity},
     "geometry": {"type": "Point", "coordinates": [0, 0]}},
    {"type": "Feature", "properties": {"Name": NaN}, "geometry": {"type": "Point", "coordinates": [0, 0]}}]})");
  const ToolRun run = town.Add(stops);
  const auto told = [](StringView row, StringView field, StringView number, StringView text) {
    return Concat(u"Row ", row, u": the value of \"", field, u"\" is the number ", number,
                  u", not a text, and was stored as the text \"", text, u"\".");
  };
  EXPECT_THAT(run, Says(Severity::Warning, told(u"1", u"Name", u"NaN", u"nan")));
  EXPECT_THAT(run, Says(Severity::Warning, told(u"2", u"Name", u"Infinity", u"inf")));
  EXPECT_THAT(run, Says(Severity::Warning, told(u"2", u"RouteName", u"-Infinity", u"-inf")));
  // Row 3 repeats the field and text of row 1 and so adds no message, though its value is stored
  // as nan like the first.
  EXPECT_THAT(run, testing::Not(Says(Severity::Warning, told(u"3", u"Name", u"NaN", u"nan"))));
  EXPECT_EQ(town.Column(u"Route/Stops", u"Name"), "nan,inf,nan");
}

// One stop, 5 meters from AB at 0.8 of its length, is loaded under four settings. AB is closed, so
// by default the stop goes to the start of BC. INCLUDE puts it on AB at 0.8, "middle" moves it to
// 0.5, and the query has it found on DE.
TEST(AddLocations, SearchesAsItIsTold) {
  struct Case {
    StringArray arguments;
    const char* street;
    double position;
  };
  RouteTown town;
  town.Close(u"AB");
  town.options.overwrite = true;
  const String stop = town.WriteFeatures({{town.Near("AB", -5, 0.8)}});
  for (const auto& [arguments, street, position] : std::vector<Case>{
           {{}, "BC", 0},
           {{u"exclude_restricted_elements=INCLUDE"}, "AB", 0.8},
           {{u"exclude_restricted_elements=INCLUDE", u"search_criteria=streets middle"}, "AB", 0.5},
           {{u"search_query=Streets \"Name = 'DE'\""}, "DE", 0.4},
       }) {
    // A new layer keeps the stops and search settings of the case before out of this one, so the
    // checks below compare a single row. This is why overwrite is set above.
    town.MakeRoute();
    ASSERT_THAT(town.Add(stop, arguments), Succeeds());
    EXPECT_THAT(town.Numbers(u"Route/Stops", u"SourceOID"), AreNear({1.0 * town.StreetId(street)})) << street;
    EXPECT_THAT(town.Numbers(u"Route/Stops", u"PosAlong"), AreNear({position})) << street;
  }
}

// A fault of a search query is told under search_query, naming the clause or the source and what is wrong with it.
TEST(AddLocations, TellsAFaultOfASearchQueryUnderItsParameter) {
  RouteTown town;
  town.MakeRoute();
  const String stops = town.Points({"A", "C"});
  // zeroblob(1e12) asks for more bytes than SQLite allows in one value, and abs of -2^63 has no
  // positive 64-bit integer to return. Both are valid SQL and fail only when a row is evaluated.
  for (const auto& [query, told] : std::vector<std::pair<StringView, StringView>>{
           {u"Streets load_extension('x')",
            u"It calls \"load_extension\", a function that a where clause may not call."},
           {u"Streets \"Nowhere = 1\"", u"\"Streets\" has no field \"Nowhere\"."},
           {u"Lanes 'Meters > 2'", u"There is no source \"Lanes\"."},
           // Failures of a function as the rows are read, in SQLite's words, are the clause's and not the workspace's.
           {u"Streets \"zeroblob(1e12) IS NULL\"",
            u"The where clause \"zeroblob(1e12) IS NULL\" failed as the rows were read: string or blob too big."},
           {u"Streets \"abs(-9223372036854775807 - 1) > 0\"", u"failed as the rows were read: integer overflow."},
       }) {
    const ToolRun run = town.Add(stops, {Concat(u"search_query=", query)});
    const auto under_queries = std::ranges::find_if(run.messages, [](const ToolMessage& message) {
      return message.IsError() && message.parameter_name == u"search_query";
    });
    // This has to stop the test before the iterator is used below, since find_if returns the end
    // when no error stands under search_query.
    ASSERT_NE(under_queries, run.messages.end()) << run;
    EXPECT_THAT(ToUtf8(Concat(under_queries->text, Join(under_queries->inserts, u""))), testing::HasSubstr(ToUtf8(told)));
    EXPECT_THAT(run, testing::Not(Says(Severity::Error, u"not authorized"))) << run;
    EXPECT_THAT(run, testing::Not(Says(Severity::Error, u"Cannot read or write"))) << run;
  }
}

// The first load searches junctions alone and stores PosAlong 0. The second names no criteria and
// gets 0 again, since the layer keeps those of the first. The third names Streets, which the layer
// must still be able to search, and gets 0.2.
TEST(AddLocations, CanStillUseASourceThatAnEarlierLoadLeftOut) {
  RouteTown town;
  town.MakeRoute();
  const String stop = town.WriteFeatures({{town.Near("AB", 5, 0.2)}});
  EXPECT_THAT(town.Add(stop, {u"search_criteria=Roads_Junctions SHAPE"}), Succeeds());
  EXPECT_THAT(town.Add(stop), Succeeds());
  EXPECT_THAT(town.Add(stop, {u"search_criteria=Streets SHAPE"}), Succeeds());
  EXPECT_THAT(town.Numbers(u"Route/Stops", u"PosAlong"), AreNear({0, 0, 0.2}));
}

// The same point is loaded twice, and the loads differ by BearingTol alone. With it the bearing of
// 90 leads to AB; without it the point goes to AD.
TEST(AddLocations, FollowsABearing) {
  RouteTown town;
  town.MakeRoute();
  const Shape corner = town.Near("AB", -20, 0.1);
  ASSERT_THAT(town.Add(town.WriteFeatures({{corner, {{u"Bearing", 90.0}, {u"BearingTol", 10.0}}}})), Succeeds());
  ASSERT_THAT(town.Add(town.WriteFeatures({{corner, {{u"Bearing", 90.0}}}})), Succeeds());
  EXPECT_THAT(town.Numbers(u"Route/Stops", u"SourceOID"),
              AreNear({1.0 * town.StreetId("AB"), 1.0 * town.StreetId("AD")}));
}

TEST(AddLocations, RefusesBadInputAndLeavesTheLayerAsItWas) {
  RouteTown town;
  town.MakeRoute();
  // Half and Data give the mappings below something to refuse: 1.5 in row 1 is not whole, although
  // the 2.0 of row 2 is, and a blob fits neither text nor number.
  const String stops =
      town.WriteFeatures({{PointShape(town.At("A")), {{u"Name", u"A"}, {u"Half", 1.5}, {u"Data", BlobValue("\x01")}}},
                          {PointShape(town.At("C")), {{u"Name", u"C"}, {u"Half", 2.0}, {u"Data", BlobValue("")}}}});
  ASSERT_THAT(town.Add(stops), Succeeds());

  // With kNone only the failure is checked and not its code. The pairs are copied because the loop
  // adds to the arguments.
  for (auto [arguments, code] : std::vector<std::pair<StringArray, message::Code>>{
           {{u"sub_layer=Routes"}, message::kNotInDomain},
           {{u"sub_layer=PolygonBarriers"}, message::kWrongShapeType},
           {{u"search_tolerance=-1 Meters"}, message::kNegativeSearchTolerance},
           {{u"snap_to_position_along_network=SNAP", u"snap_offset=-5 Meters"}, message::kMustBe},
           {{u"sort_field=Rank"}, message::kFieldNotFound},
           {{u"search_criteria=Streets NONE"}, message::kNothingToSnapTo},
           {{u"search_criteria=Streets NEAR"}, message::kUnknownSnapType},
           {{u"search_criteria=Lanes SHAPE"}, message::kBadSearchCriteria},
           {{u"search_query=Lanes 'Meters > 2'"}, message::kBadSearchCriteria},
           {{u"search_criteria="}, message::kNoSearchCriteria},
           {{u"search_query=Streets 'Lanes > 2'"}, message::kNone},
           {{u"field_mappings=Sequence Name #"}, message::kCannotLoadLocations},
           // A field of integers would round them.
           {{u"field_mappings=Sequence Half #"}, message::kCannotLoadLocations},
           {{u"field_mappings=CurbApproach # 2.5"}, message::kCannotLoadLocations},
           // Nor is a blob or a shape made text or a number.
           {{u"field_mappings=Name Data #"}, message::kCannotLoadLocations},
           {{u"field_mappings=Attr_Minutes Data #"}, message::kCannotLoadLocations},
           {{u"field_mappings=Name Shape #"}, message::kCannotLoadLocations},
           {{u"field_mappings=sourceid Name #"}, message::kLocationFieldMissing},
           {{u"field_mappings=SourceID a;SourceOID b;PosAlong;SideOfEdge d"}, message::kLocationFieldNotMapped},
           {{u"field_mappings=SourceID a;SourceOID b;PosAlong # 0.5;SideOfEdge d"}, message::kCannotUseLocationFields},
           {{u"field_mappings=SourceID a;Locations b"}, message::kRangesFieldForPoints},
           {{u"field_mappings=SourceID a;Locations b", u"sub_layer=PolygonBarriers"}, message::kPointFieldsForRanges},
       }) {
    // CLEAR makes each case a test of order too: if the tool emptied the layer before it found the
    // fault, the names A,C would be gone.
    arguments.push_back(u"append=CLEAR");
    const ToolRun run = town.Add(stops, arguments);
    EXPECT_EQ(run.outcome, ToolOutcome::Failed) << ToUtf8(arguments[0]);
    if (code != message::kNone) {
      EXPECT_THAT(run, FailsWith(code));
    }
    EXPECT_EQ(town.Column(u"Route/Stops", u"Name"), "A,C") << ToUtf8(arguments[0]);
    EXPECT_THAT(run, testing::Not(Says(Severity::Info, u"All existing locations removed."))) << ToUtf8(arguments[0]);
  }
  EXPECT_THAT(town.Add(stops, {u"field_mappings=SourceID a;PosAlong b"}), Says(Severity::Error, u"lack SourceOID"));
  EXPECT_THAT(town.Add(stops, {u"field_mappings=Sequence Half #"}),
              Says(Severity::Error, u"Row 1 cannot be loaded into Stops. The value \"1.5\" does not fit the field "
                                    u"\"Sequence\" (Long), which holds whole numbers alone."));
  EXPECT_THAT(town.Add(stops, {u"field_mappings=Name Data #"}),
              Says(Severity::Error, u"Row 1 cannot be loaded into Stops. The value is a blob, which does not fit the "
                                    u"field \"Name\" (Text), since a blob cannot become text."));
  // A default comes from the mappings and not from a row, so the advice is to correct the
  // mappings.
  EXPECT_THAT(town.Add(stops, {u"field_mappings=CurbApproach # 2.5"}),
              Says(Severity::Error, u"The value \"2.5\" does not fit the field \"CurbApproach\" (Long), which "
                                    u"holds whole numbers alone. Correct the field mappings."));
  // A plain load still finds both stops, so refused settings such as the tolerance of -1 did not
  // stay in the layer.
  EXPECT_THAT(town.Add(stops), Says(Severity::Info, u"2 features located out of 2."));
}

TEST(AddLocations, LosesNothingWhenCancelledOrLoadedFromItself) {
  RouteTown town;
  town.MakeRoute();
  ASSERT_THAT(town.Add(town.Points({"C", "A"})), Succeeds());

  // Cancelled as the rows are loaded, and as they are sorted first.
  for (const StringView sorting : {u"sort_field=#", u"sort_field=Name"}) {
    // The temporary CancelAfter lives until the end of this statement, so the raw pointer from Get
    // stays valid for the whole run.
    const ToolRun run =
        town.Add(town.Points({"D", "E"}), {u"append=CLEAR", String(sorting)}, MakeObject<CancelAfter>(1).Get());
    EXPECT_EQ(run.result, E_ABORT);
    EXPECT_THAT(
        run, testing::AllOf(Says(Severity::Abort, u"Cancelled."), testing::Not(Says(Severity::Info, u"locations removed"))));
  }
  // Source and target are one table here, so its rows have to be read before CLEAR removes them.
  // Sorting turns C,A into A,C, and the absence of D and E shows that the cancelled loads stored
  // nothing.
  EXPECT_THAT(town.Add(u"Route/Stops", {u"append=CLEAR", u"sort_field=Name"}), Succeeds());
  EXPECT_EQ(town.Column(u"Route/Stops", u"Name"), "A,C");
}

TEST(AddLocations, TellsAPositionOffItsStreetFromAStreetThatIsGone) {
  RouteTown town;
  town.MakeRoute();
  ASSERT_THAT(town.Add(town.Points({"AB"})), Succeeds());
  // The stop loaded by its shape serves to learn the ids of the source and the street, from which
  // the stored locations below are built.
  const auto source = static_cast<std::int32_t>(town.Numbers(u"Route/Stops", u"SourceID")[0]);
  const auto street = static_cast<std::int32_t>(town.Numbers(u"Route/Stops", u"SourceOID")[0]);
  const auto place = [&](std::int32_t oid, double position) {
    return Town::Feature{town.Near("A", 0),
                         {{u"SourceID", source}, {u"SourceOID", oid}, {u"PosAlong", position}, {u"SideOfEdge", 1}}};
  };
  // The shapes are all alike, so the fields alone decide. 1.5 lies beyond the end of the street
  // and gives Status 4, an id raised by 999 finds no street and gives 2, and the other two give 0.
  const String stops =
      town.WriteFeatures({place(street, 1.5), place(street + 999, 0.5), place(street, 0.5), place(street, 0.75)});
  EXPECT_THAT(town.Add(stops, {u"append=CLEAR",
                               u"field_mappings=SourceID SourceID;SourceOID SourceOID;"
                               u"PosAlong PosAlong;SideOfEdge SideOfEdge"}),
              Says(Severity::Warning, u"2 features located out of 4."));
  EXPECT_EQ(town.Column(u"Route/Stops", u"Status"), "4,2,0,0");

  // Stored positions are read again when the layer is solved.
  Must(ForEachRow(*town.OpenTable(u"Route/Stops"), {}, [](IRow& row) {
    // Status goes back to 0 so that the check after Solve cannot pass on the values left by the
    // load.
    RETURN_IF_FAILED(row.SetValue(row.Fields().Find(u"Status"), Variant(0)));
    return row.Store();
  }));
  const ToolRun solved = town.OnRoute(u"Solve");
  EXPECT_THAT(solved, Says(Severity::Warning, u"Row 1 of Stops has the PosAlong 1.5, which must be from 0 to 1."));
  EXPECT_EQ(town.Column(u"Route/Stops", u"Status"), "4,2,0,0");
}

TEST(SearchTolerance, ComesFromTheUsersSettingsWhenTheyMakeSense) {
  TestHost host;
  // Settings are in meters and asked for in kilometers, so 2000 gives 2. Zero, a negative number,
  // a text with a unit and values that are not finite give way to the defaults, 0 for the first
  // try and 5 kilometers for the maximum.
  for (const auto& [setting, first_try, maximum] : {std::tuple(u"2000", 2.0, 2.0),
                                                    {u"0.0", 0, 5},
                                                    {u"", 0, 5},
                                                    {u"-3", 0, 5},
                                                    {u"20 m", 0, 5},
                                                    {u"inf", 0, 5},
                                                    {u"nan", 0, 5}}) {
    for (const StringView name : {u"DefaultSearchTolerance", u"DefaultMaxSearchTolerance"})
      registry::SetValue(registry::Root::CurrentUser, u"Software\\VUMO\\Trellion", name, setting);
    EXPECT_EQ(GetDefaultSearchTolerance(ToleranceKind::FirstTry, LinearUnits::Kilometers), first_try)
        << ToUtf8(setting);
    EXPECT_EQ(GetDefaultSearchTolerance(ToleranceKind::Maximum, LinearUnits::Kilometers), maximum) << ToUtf8(setting);
  }
}

}  // namespace
}  // namespace trellion
