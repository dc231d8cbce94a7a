/*
 * Solves small street networks, drawn as text, with the route solver and compares its paths,
 * costs, clock times, statuses and messages with values that follow from the drawing. Four columns
 * of a drawing make 100 meters and take one minute unless a test changes that, so A to C on the
 * loop is 200 meters in 2 minutes. Each test finishes its town, builds an analysis on it, adds
 * stops and settings, and then solves. Solving writes into the rows of the stops as well as into
 * the routes, so lists expected of stops follow the order in which the rows were added.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/api/traversal.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using namespace analysis_class;
using testing::ElementsAre;

// The ring takes 6 minutes to drive round, 2 of them between D and E, which lie eight columns
// apart. X and Y form an island that no street joins to the ring.
constexpr std::string_view kLoop = R"(
    A---B---C   X---Y
    |       |
    D-------E )";

// Takes a time of day alone, such as 08:10, as well as a full date. The short form serves for a
// window that opens at that hour whatever the day.
Date Time(StringView text) { return ParseIsoDate(text).value(); }

class RouteAnalysis : public TownAnalysis {
 public:
  explicit RouteAnalysis(Town& town, std::initializer_list<std::string_view> stops = {})
      : TownAnalysis(town, clsid::kRouteSolver) {
    AddAll(kStops, stops);
  }

  // Assigning a braced value through this reference replaces the whole struct, so settings left
  // out of the braces fall back to their defaults. Setting a single field keeps the rest.
  RouteSettings& Route() { return Own<RouteSettings>(); }

  /// The times of day in a field of the stops, to the minute.
  std::vector<std::string> Clocks(StringView field) {
    std::vector<std::string> clocks;
    // Ten characters of date and a separator come before the time, so 2030-07-01T08:15:00 gives
    // 08:15. substr throws on a text shorter than eleven characters, so each row must hold a full
    // date.
    for (const Variant& value : Column(kStops, field)) clocks.push_back(ToUtf8(value.ToText()).substr(11, 5));
    return clocks;
  }
};

TEST(RouteSolver, ObeysRestrictionsAndBarriers) {
  Town town(kLoop);
  // ED is open from E to D and closed from D to E. The ban holds for the turn from BA into AD
  // alone; the turn from DA into AB stays open, and the detours to B need it.
  town.OneWay("ED").BanTurn("BAD");
  const Coordinate middle = town.At("BC");
  const Shape across = LineShape({{middle.x, middle.y - 9}, {middle.x, middle.y + 9}});
  // Covers the middle 50 of the 100 meters between B and C. The first point is repeated to close
  // the ring.
  Shape over_half = LineShape({{middle.x - 25, middle.y - 9},
                               {middle.x - 25, middle.y + 9},
                               {middle.x + 25, middle.y + 9},
                               {middle.x + 25, middle.y - 9},
                               {middle.x - 25, middle.y - 9}});
  over_half.type = GeometryType::Polygon;
  const auto barrier = [](StringView class_name, const Shape& shape, const Town::Values& values = {}) {
    // Captures copies, since a shape such as PointShape(middle) is a temporary that is gone by the
    // time the loop below calls the function.
    return [=](RouteAnalysis& analysis) { analysis.Add(class_name, {shape, values}); };
  };

  // A barrier that blocks BC sends C to B round by E, D and A, 1 + 2 + 1 + 1 = 5 minutes. With
  // BarrierType 2 the point adds its 3 minutes to the street's 1. With BarrierType 1 the polygon
  // multiplies the half that it covers, 0.5 + 0.5 * 3 = 2.
  const struct {
    const char* from;
    const char* to;
    // Changes the analysis before the solve. At a strength of 1.3 the street from D to E weighs 2
    // * 1.3 = 2.6 against the one-way rule, less than the 4 minutes round by A, B and C. The
    // strength steers the choice of path but stays out of Total_Minutes, which is 2.
    std::function<void(RouteAnalysis&)> prepare;
    std::string path;
    double minutes;
  } cases[] = {
      {"AB", "BC", {}, "B", 1},
      {"D", "E", {}, "DABCE", 4},
      {"D", "E", [](auto& route) { route.Settings().FindAttributeParameter(u"Oneway", u"Strength")->value = 1.3; },
       "DE", 2},
      {"B", "D", {}, "BCED", 4},
      {"C", "B", barrier(kPointBarriers, PointShape(middle)), "CEDAB", 5},
      {"C", "A", barrier(kPointBarriers, PointShape(town.At("B"))), "CEDA", 4},
      {"C", "B", barrier(kPointBarriers, PointShape(middle), {{u"BarrierType", 2}, {u"Attr_Minutes", 3}}), "CB", 4},
      {"C", "B", barrier(kLineBarriers, across), "CEDAB", 5},
      {"C", "B", barrier(kPolygonBarriers, over_half, {{u"BarrierType", 1}, {u"Attr_Minutes", 3}}), "CB", 2},
  };
  for (const auto& [from, to, prepare, path, minutes] : cases) {
    SCOPED_TRACE(path);
    RouteAnalysis analysis(town, {from, to});
    // Calling an empty std::function throws, so cases without a preparation must be skipped.
    if (prepare) prepare(analysis);
    ASSERT_EQ(analysis.Solve(), S_OK);
    EXPECT_EQ(town.Junctions(analysis.Shapes(kRoutes).at(0)), path);
    EXPECT_THAT(analysis.Numbers(kRoutes, u"Total_Minutes"), ElementsAre(minutes));
  }
}

TEST(RouteSolver, MeetsTheCurbApproach) {
  Town town(kLoop);
  // A vehicle going east from A has this stop on its right, one going west from B on its left.
  const Shape south_side = PointShape({town.At("AB").x, town.At("AB").y - 5});
  // The route runs from A to the stop and back. Turning round at the stop itself gives AA, even
  // where the policy is Never. To arrive on the left the vehicle must come from B: it turns round
  // there, ABA, or without U-turns drives round the loop, ADECBA. NoUTurn lets it arrive on the
  // right but makes it go on to B before it returns.
  const struct {
    CurbApproach curb;
    UTurnPolicy u_turns;
    std::string path;
    CurbApproach arrival;
  } cases[] = {
      {CurbApproach::Either, UTurnPolicy::Never, "AA", CurbApproach::OnTheRight},
      {CurbApproach::OnTheLeft, UTurnPolicy::Anywhere, "ABA", CurbApproach::OnTheLeft},
      {CurbApproach::OnTheLeft, UTurnPolicy::Never, "ADECBA", CurbApproach::OnTheLeft},
      {CurbApproach::NoUTurn, UTurnPolicy::Anywhere, "ABA", CurbApproach::OnTheRight},
  };
  for (const auto& [curb, u_turns, path, arrival] : cases) {
    RouteAnalysis analysis(town, {"A"});
    analysis.Add(kStops, {south_side, {{u"CurbApproach", static_cast<std::int32_t>(curb)}}});
    analysis.Add(kStops, "A");
    analysis.Settings().u_turns = u_turns;
    ASSERT_EQ(analysis.Solve(), S_OK);
    EXPECT_EQ(town.Junctions(analysis.Shapes(kRoutes).at(0)), path);
    // Index 1 is the stop on AB, between the two at A.
    EXPECT_EQ(analysis.Column(kStops, u"ArriveCurbApproach")[1], static_cast<std::int32_t>(arrival)) << path;
  }
}

TEST(RouteSolver, MakesARouteForEachNameInSequence) {
  Town town(kLoop);
  RouteAnalysis analysis(town);
  // Sequence numbers need neither start at 1 nor be consecutive: 4 comes before 9, so Van visits A
  // before C although the row of C was added first.
  analysis.Add(kStops, "C", {{u"RouteName", u"Van"}, {u"Sequence", 9}});
  analysis.Add(kStops, "D");
  analysis.Add(kStops, "A", {{u"RouteName", u"Van"}, {u"Sequence", 4}, {u"Attr_Minutes", 10}});
  analysis.Add(kStops, "A");
  analysis.Settings().accumulators = {u"Meters"};
  ASSERT_EQ(analysis.Solve(), S_OK);
  // This solve starts from rows that the first one has already renumbered and given costs. The
  // results must come out the same, with nothing counted twice.
  ASSERT_EQ(analysis.Solve(), S_OK);

  // Stops without a RouteName share one route, which is named after its first and last stop.
  EXPECT_THAT(analysis.Column(kRoutes, u"Name"), ElementsAre(u"Van", u"D - A"));
  EXPECT_THAT(analysis.Numbers(kRoutes, u"Total_Meters"), ElementsAre(200, 100));
  EXPECT_THAT(analysis.Numbers(kStops, u"Sequence"), ElementsAre(2, 1, 1, 2));
  // Van spends the 10 minutes of its stop at A before it leaves, so it gets to C at 10 + 2 = 12.
  EXPECT_THAT(analysis.Numbers(kStops, u"Cumul_Minutes"), ElementsAre(12, 0, 10, 1));
  EXPECT_FALSE(analysis.WasPartial());
}

TEST(RouteSolver, FindsTheBestOrderBetweenKeptEnds) {
  Town town("A---B---C---D-------E   X---Y");
  // A, B, C, D and E lie at minutes 0, 1, 2, 3 and 5. From B to D by way of A and E takes 1 + 5 +
  // 2 = 8. A free last stop saves the 2 back to D, a free first stop the 1 from B to A.
  const struct {
    bool keep_first, keep_last;
    double minutes;
  } cases[] = {{true, true, 8}, {true, false, 6}, {false, true, 7}, {false, false, 5}};
  for (const auto& [keep_first, keep_last, minutes] : cases) {
    RouteAnalysis analysis(town, {"B", "E", "X", "A", "C", "D"});
    analysis.Route() = {.find_best_sequence = true, .preserve_first_stop = keep_first, .preserve_last_stop = keep_last};
    ASSERT_EQ(analysis.Solve(), S_OK);
    EXPECT_THAT(analysis.Numbers(kRoutes, u"Total_Minutes"), ElementsAre(minutes));
    // X lies on the island, so it gets status 5 while the other stops are still put in order.
    EXPECT_THAT(analysis.Numbers(kStops, u"Status"), ElementsAre(0, 0, 5, 0, 0, 0));
  }
}

TEST(RouteSolver, TimesTheStopsInTheNetworksZone) {
  Town town("A---B---C---D");
  town.Definition().time_zone.name = u"Europe/Berlin";
  RouteAnalysis analysis(town, {"A"});
  analysis.Add(kStops, "B", {{u"TimeWindowStart", Time(u"08:10")}, {u"Attr_Minutes", 5}});
  // The break has no shape: it takes its 30 minutes where the vehicle stands, between leaving B
  // and driving on to D.
  analysis.Add(kStops, Town::Feature{{}, {{u"LocationType", 2}, {u"Attr_Minutes", 30}}});
  analysis.Add(kStops, "D", {{u"TimeWindowEnd", Time(u"2030-07-01T08:40")}});
  analysis.Route() = {.use_time_windows = true, .start_time = Time(u"2030-07-01T08:00")};
  ASSERT_EQ(analysis.Solve(), S_OK);

  // The vehicle waits at B from 08:01 to 08:10, stays 5 minutes, rests for 30 and drives 2 to D,
  // which it reaches 7 minutes after the window closes. The total of 47 is 1 + 9 + 5 + 30 + 2.
  EXPECT_THAT(analysis.Clocks(u"ArriveTime"), ElementsAre("08:00", "08:01", "08:15", "08:47"));
  // Berlin is two hours ahead of UTC on a day in July.
  EXPECT_THAT(analysis.Clocks(u"DepartTimeUTC"), ElementsAre("06:00", "06:15", "06:45", "06:47"));
  EXPECT_THAT(analysis.Numbers(kStops, u"Wait_Minutes"), ElementsAre(0, 9, 0, 0));
  EXPECT_THAT(analysis.Numbers(kStops, u"Status"), ElementsAre(0, 0, 0, 6));
  EXPECT_THAT(analysis.Numbers(kRoutes, u"TotalViolation_Minutes"), ElementsAre(7));
  EXPECT_THAT(analysis.Numbers(kRoutes, u"Total_Minutes"), ElementsAre(47));

  // With no fixed start the route leaves A at 08:09, just in time for the window at B. The wait is
  // gone and the later times stay as they were.
  analysis.Route().start_time.reset();
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_THAT(analysis.Clocks(u"ArriveTime"), ElementsAre("08:09", "08:10", "08:15", "08:47"));
}

TEST(RouteSolver, KeepsTimeRunningForwardsOnEitherSideOf1899) {
  // Before 30 December 1899 the whole days of a date count backwards while its time of day still counts forwards.
  for (const StringView day : {u"2030-01-07", u"1899-12-29", u"1600-03-01", u"0012-12-31"}) {
    Town town("A---B---C---D");
    RouteAnalysis analysis(town, {"A"});
    // This window has no day of its own, so it must open on the day of the start time, whichever
    // the loop has set.
    analysis.Add(kStops, "B", {{u"TimeWindowStart", Time(u"08:10")}, {u"Attr_Minutes", 5}});
    analysis.Add(kStops, "D", {{u"TimeWindowEnd", Time(Concat(day, u"T08:15"))}});
    analysis.Route() = {.use_time_windows = true, .start_time = Time(Concat(day, u"T08:00"))};
    ASSERT_EQ(analysis.Solve(), S_OK) << ToUtf8(day);

    std::vector<String> arrivals;
    for (const Variant& time : analysis.Column(kStops, u"ArriveTime")) arrivals.push_back(ToIsoText(*time.ToDate()));
    EXPECT_THAT(arrivals, ElementsAre(Concat(day, u"T08:00:00"), Concat(day, u"T08:01:00"), Concat(day, u"T08:17:00")))
        << ToUtf8(day);
    EXPECT_THAT(analysis.Numbers(kStops, u"Wait_Minutes"), ElementsAre(0, 9, 0)) << ToUtf8(day);
    EXPECT_THAT(analysis.Numbers(kRoutes, u"TotalViolation_Minutes"), ElementsAre(2)) << ToUtf8(day);
  }

  Town town("A---B");
  RouteAnalysis analysis(town, {"A", "B"});
  // The one minute to B crosses midnight into 30 December 1899, where the count of days changes
  // direction.
  analysis.Route().start_time = Time(u"1899-12-29T23:59:30");
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_EQ(ToIsoText(*analysis.Column(kRoutes, u"EndTime").front().ToDate()), u"1899-12-30T00:00:30");

  // The same minute would now end in the year 10000, so the solve must fail instead of writing a
  // date that the field cannot hold.
  analysis.Route().start_time = Time(u"9999-12-31T23:59:30");
  EXPECT_EQ(ToUtf8(DescribeFailure(analysis.Solve())),
            "The time runs past 9999-12-31T23:59:59, the last date that the field \"ArriveTime\" can hold.");
}

TEST(RouteSolver, OrdersStopsByTheirTimeWindows) {
  Town town("A---B---C---D");
  RouteAnalysis analysis(town, {"A"});
  analysis.Add(kStops, "B", {{u"TimeWindowStart", Time(u"09:00")}});
  analysis.Add(kStops, "D", {{u"TimeWindowEnd", Time(u"08:30")}});
  // These values fill the fields by position, so a field added to or moved within RouteSettings
  // can change what this test asks for.
  analysis.Route() = {true, true, false, true, Time(u"08:00")};
  ASSERT_EQ(analysis.Solve(), S_OK);
  // Going to B first would mean waiting there until 09:00 and reaching D at 09:02, past its 08:30.
  // The longer way, to D and back to B, keeps both windows.
  EXPECT_THAT(analysis.Numbers(kStops, u"Sequence"), ElementsAre(1, 3, 2));
}

TEST(RouteSolver, DrawsEachLineShape) {
  Town town(kLoop);
  // Makes the way by E take 10 minutes, so the route goes D, A, B, C in 3 instead of tying with
  // it.
  town.Set("DE", u"Minutes", 9.0);
  RouteAnalysis analysis(town, {"D", "C"});
  const auto line = [&](LineShapeCode code) {
    analysis.Route().line_shape = code;
    // ASSERT_EQ cannot stand here, as it returns without a value and this lambda returns a shape.
    EXPECT_EQ(analysis.Solve(), S_OK);
    return analysis.Shapes(kRoutes).at(0);
  };
  // The measures are minutes from the start: D is 0, A is 1, and the third point, B, is 2.
  EXPECT_THAT(line(LineShapeCode::AlongNetworkWithMeasures).points[2].m, 2);
  EXPECT_EQ(town.Junctions(line(LineShapeCode::Straight)), "DC");
  EXPECT_TRUE(line(LineShapeCode::None).IsEmpty());
  EXPECT_EQ(town.Junctions(line(LineShapeCode::AlongNetwork)), "DABC");
  analysis.Settings().simplification_tolerance = Distance{10, LinearUnits::Meters};
  // B lies on the straight line from A to C and is dropped; the corner at A is far beyond the
  // tolerance of 10 meters.
  EXPECT_EQ(town.Junctions(line(LineShapeCode::AlongNetwork)), "DAC");
}

TEST(RouteSolver, SkipsOrRefusesStopsThatItCannotServe) {
  Town town(kLoop);
  const struct {
    // Stands between A and C as row 2. One case has no shape and gives its location by fields
    // instead.
    Town::Feature stop;
    double status;
    HRESULT refusal;
    std::string complaint;
  } cases[] = {
      {{PointShape({0, 0})}, 1, solve_error::kInvalidLocations, "is not located"},
      {{{}, {{u"SourceID", 1}, {u"SourceOID", 99}, {u"PosAlong", 0.5}}},
       2,
       solve_error::kInvalidLocations,
       "lies on a feature that is not in the network"},
      {{PointShape(town.At("B")), {{u"Attr_Minutes", -1}}},
       4,
       solve_error::kInvalidLocations,
       "has the Attr_Minutes -1, which must be a number of 0 or more"},
      {{PointShape(town.At("B")), {{u"CurbApproach", 99}}},
       4,
       solve_error::kInvalidLocations,
       "has the CurbApproach 99, which must be 0 (either side), 1 (right side), 2 (left side) or 3 (no U-turn)"},
      {{PointShape(town.At("B")), {{u"LocationType", 5}}},
       4,
       solve_error::kInvalidLocations,
       "has the LocationType 5, which must be 0 (stop), 1 (waypoint) or 2 (break)"},
      {{PointShape(town.At("B")),
        {{u"TimeWindowStart", Time(u"2030-01-07T09:00")}, {u"TimeWindowEnd", Time(u"2030-01-07T08:00")}}},
       4,
       solve_error::kInvalidLocations,
       "has the TimeWindowEnd 2030-01-07T08:00:00, which must be no earlier than its TimeWindowStart "
       "2030-01-07T09:00:00"},
      {{PointShape(town.At("X"))}, 5, solve_error::kNoSolution, "cannot be reached"},
  };
  for (const auto& [stop, status, refusal, complaint] : cases) {
    RouteAnalysis analysis(town, {"A"});
    analysis.Route().use_time_windows = true;
    analysis.Add(kStops, stop);
    analysis.Add(kStops, "C");
    ASSERT_EQ(analysis.Solve(), S_OK);
    EXPECT_TRUE(analysis.WasPartial());
    EXPECT_EQ(analysis.Messages().Messages().size(), 1U);
    EXPECT_THAT(ToUtf8(analysis.Messages().Messages().at(0).text), testing::StartsWith("Row 2 of Stops " + complaint));
    EXPECT_THAT(analysis.Numbers(kStops, u"Status"), ElementsAre(0, status, 0));
    // A stop that is left out gets -1, and the route goes on from A to C in 2 minutes as if the
    // row were not there.
    EXPECT_THAT(analysis.Numbers(kStops, u"Cumul_Minutes"), ElementsAre(0, -1, 2));

    analysis.Settings().ignore_invalid_locations = false;
    EXPECT_EQ(analysis.Solve(), refusal);
    EXPECT_THAT(ToUtf8(DescribeFailure(refusal)), testing::HasSubstr(complaint));
    // The failed solve must also clear away the route that the first one drew.
    EXPECT_THAT(analysis.Shapes(kRoutes), ElementsAre());
  }
  EXPECT_EQ(RouteAnalysis(town, {"A"}).Solve(), solve_error::kTooFewLocations);
  EXPECT_EQ(RouteAnalysis(town, {"A", "X"}).Solve(), solve_error::kNoSolution);
}

TEST(RouteSolver, SaysThatAStopAloneOnItsRouteIsNotVisited) {
  Town town(kLoop);
  const auto add_stops = [](RouteAnalysis& analysis) {
    analysis.Add(kStops, "A", {{u"RouteName", u"solo"}});
    analysis.Add(kStops, "B", {{u"RouteName", u"main"}});
    analysis.Add(kStops, "C", {{u"RouteName", u"main"}});
  };
  const std::string alone =
      "Row 1 (\"A\") of Stops is not visited, as the route \"solo\" has fewer than two usable stops.";

  RouteAnalysis analysis(town);
  add_stops(analysis);
  // No usable stop is left on this route, so the message names the route. The route "solo" still
  // has one, so its message names the row that goes unvisited.
  analysis.Add(kStops, "D", {{u"RouteName", u"broken"}, {u"CurbApproach", 9}});
  ASSERT_EQ(analysis.Solve(), S_OK);
  std::vector<std::string> said;
  for (const GPMessage& message : analysis.Messages().Messages()) said.push_back(ToUtf8(message.text));
  EXPECT_THAT(said, ElementsAre(testing::StartsWith("Row 4 (\"D\") of Stops has the CurbApproach 9, "),
                                "The route \"broken\" has fewer than two usable stops.", alone));
  EXPECT_THAT(analysis.Numbers(kStops, u"Status"), ElementsAre(5, 0, 0, 4));

  RouteAnalysis halting(town);
  // The row of D is not added here: an invalid row is refused as kInvalidLocations, and this part
  // is about kNoSolution.
  add_stops(halting);
  halting.Settings().ignore_invalid_locations = false;
  EXPECT_EQ(halting.Solve(), solve_error::kNoSolution);
  EXPECT_THAT(ToUtf8(DescribeFailure(solve_error::kNoSolution)), testing::StartsWith(alone));
}

TEST(RouteSolver, ListsWhatItTraverses) {
  Town town(kLoop);
  town.DelayTurn("CBA", 0.25);
  RouteAnalysis analysis(town, {"C", "AB"});
  ASSERT_EQ(analysis.Solve(), S_OK);
  const auto traversal = As<ITraversalResult>(analysis.Context().Result());
  const auto numbers = [&](ElementType type, StringView field) {
    ComPtr<ITable> table;
    Must(traversal->Elements(type, nullptr, &table));
    return NumbersOf(*table, field);
  };

  EXPECT_THAT(numbers(ElementType::Edge, u"SourceOID"), ElementsAre(town.StreetId("BC"), town.StreetId("AB")));
  // The route runs against the direction of BC and so ends that street at position 0, then stops
  // half way along AB.
  EXPECT_THAT(numbers(ElementType::Edge, u"ToPosition"), ElementsAre(0, 0.5));
  // The delay of the turn counts towards the edge after it: 1 + 0.25 + 0.5 = 1.75.
  EXPECT_THAT(numbers(ElementType::Edge, u"Cumul_Minutes"), ElementsAre(1, 1.75));
  EXPECT_THAT(numbers(ElementType::Turn, u"Attr_Minutes"), ElementsAre(0.25));
  StringArray sources;
  // Ids of sources are turned into names, since the ends of the route come from the stops and the
  // crossing at B from the network's own junctions.
  for (const double id : numbers(ElementType::Junction, u"SourceID")) {
    TraversalSource source;
    Must(traversal->FindSource(static_cast<std::int32_t>(id), &source));
    sources.push_back(source.name);
  }
  EXPECT_EQ(sources, (StringArray{u"Stops", SystemJunctionSourceName(u"Roads"), u"Stops"}));
}

}  // namespace
}  // namespace trellion
