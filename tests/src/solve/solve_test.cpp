/*
 * Runs the solve tool on network analysis layers over a small lettered town and checks routes,
 * costs, messages and stored rows. A typical test makes a layer named Route, adds places to its
 * sub-layers, calls OnRoute to run a tool on that layer, and reads the output classes back as
 * numbers, text or shapes. Steps within a test share that layer, so their order matters: a later
 * solve starts from the stops, results and settings that earlier ones left. The closing tests
 * bypass the tool and call RunSolvePlan, RefreshTimeOfDay and ReportTimeOfDay directly.
 */
#include "src/solve/solve.h"
#include "src/framework/layer_solve.h"
#include "src/framework/time_of_day.h"
#include "tests/src/solve/route_town.h"

namespace trellion {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

TEST(Solve, FindsTheRouteAndReplacesItsDirections) {
  RouteTown town;
  // Traffic may still go from C to B, so C to A runs through B, but A to C has to go round by D
  // and E. That costs 4 minutes instead of the 2 that later tests get through B.
  town.OneWay("CB");
  town.MakeRoute();
  town.Add(town.Points({"C", "A"}));
  EXPECT_EQ(town.SolvedPath(), "CBA");

  // CLEAR swaps out the earlier stops. The solve must likewise drop the earlier route, or
  // Directions would list more than the one ObjectID checked below.
  town.Add(town.Points({"A", "C"}), {u"append=CLEAR"});
  EXPECT_EQ(town.OnRoute(u"Solve").Output(u"solve_succeeded"), u"true");
  EXPECT_THAT(town.Numbers(u"Route/Routes", u"Total_Minutes"), AreNear({4}));
  EXPECT_THAT(town.Column(u"Route/DirectionPoints", u"Text"), AllOf(HasSubstr("DE"), Not(HasSubstr("AB"))));
  EXPECT_EQ(town.Column(u"Route/Directions", u"ObjectID"), "1");
}

TEST(Solve, TellsItsFailuresApart) {
  RouteTown town;
  town.MakeRoute();
  EXPECT_THAT(town.OnRoute(u"Solve"), FailsWith(message::kTooFewLocations));
  // The layer still has no stops, yet the complaint is about the tolerance: a bad option value is
  // reported even when there is nothing to solve.
  EXPECT_THAT(town.OnRoute(u"Solve", {u"simplification_tolerance=0 Meters"}), FailsWith(message::kMustBePositive));

  town.Add(town.Points({"A", "X"}));
  EXPECT_THAT(town.OnRoute(u"Solve"), FailsWith(message::kNoSolution));
  // With CONTINUE the failure arrives as warnings, a general one and its cause, and
  // solve_succeeded tells a caller that no answer was found.
  const ToolRun continued = town.OnRoute(u"Solve", {u"terminate_on_solve_error=CONTINUE"});
  EXPECT_THAT(continued, AllOf(WarnsOf(message::kSolveFailedButContinues), WarnsOf(message::kNoSolution)));
  EXPECT_EQ(continued.Output(u"solve_succeeded"), u"false");
}

TEST(Solve, SkipsInvalidStopsOrHaltsAndRemembersWhichOnceASolveStands) {
  RouteTown town;
  town.MakeRoute();
  town.Add(town.WriteFeatures({{town.Near("A", 0)}, {town.Near("C", 0)}}));
  // Both stops are located, so HALT has nothing to stop for here. Because this solve succeeds, the
  // layer keeps HALT, which is why the plain solve after the next Add fails on the stop placed
  // 9000 away.
  EXPECT_THAT(town.OnRoute(u"Solve", {u"ignore_invalids=HALT"}), Succeeds());
  town.Add(town.WriteFeatures({{town.Near("B", 9000)}}), {u"append=APPEND"});
  EXPECT_THAT(town.OnRoute(u"Solve"), FailsWith(message::kInvalidLocations));

  // A solve that fails leaves the layer's switch as it was.
  EXPECT_THAT(town.OnRoute(u"Solve", {u"ignore_invalids=SKIP"}), WarnsOf(message::kPartialSolution));
  EXPECT_THAT(town.OnRoute(u"Solve", {u"ignore_invalids=HALT", u"simplification_tolerance=-1 Meters"}),
              Not(Succeeds()));
  EXPECT_THAT(town.OnRoute(u"Solve", {u"ignore_invalids=HALT"}), FailsWith(message::kInvalidLocations));
  // Two HALT solves have failed since SKIP was stored, one over its tolerance and one over the
  // stop. Directions and a plain Solve still pass over the bad stop, so neither failure changed
  // the setting.
  EXPECT_THAT(town.OnRoute(u"Directions"), WarnsOf(message::kPartialSolution));
  EXPECT_THAT(town.OnRoute(u"Solve"), WarnsOf(message::kPartialSolution));
}

TEST(Solve, ThatFailsLeavesEveryClassAsItWasAndNamesTheInvalidLocations) {
  RouteTown town;
  town.MakeRoute();
  town.Add(town.Points({"A", "C"}));
  ASSERT_THAT(town.OnRoute(u"Solve"), Succeeds());
  town.Add(town.WriteFeatures({{town.Near("B", 9000)}}), {u"append=APPEND"});
  // Stops belongs in the snapshot along with the outputs, because a solve writes to it too, for
  // instance its Sequence field.
  const auto rows = [&] {
    return town.Rows(
        {u"Route/Stops", u"Route/Routes", u"Route/DirectionPoints", u"Route/DirectionLines", u"Route/Directions"});
  };
  const std::string before = rows();
  // Guards the comparisons below: if no route had been stored, unchanged rows would prove nothing.
  ASSERT_THAT(before, HasSubstr("Route/Routes.ObjectID: 1\n"));

  const ToolRun halted = town.OnRoute(u"Solve", {u"ignore_invalids=HALT"});
  EXPECT_THAT(halted, FailsWith(message::kInvalidLocations));
  EXPECT_THAT(halted, Says(Severity::Error, u"Row 3 of Stops is not located"));
  EXPECT_EQ(rows(), before);

  const ToolRun continued = town.OnRoute(u"Solve", {u"ignore_invalids=HALT", u"terminate_on_solve_error=CONTINUE"});
  EXPECT_THAT(continued, AllOf(WarnsOf(message::kSolveFailedButContinues), Says(Severity::Warning, u"Row 3 of Stops")));
  EXPECT_EQ(continued.Output(u"solve_succeeded"), u"false");
  EXPECT_EQ(rows(), before);

  // The first few are named, and the rest counted.
  std::vector<Town::Feature> far;
  // Row 3 is already invalid and these become rows 4 to 9, which makes seven. Rows 3 to 7 are
  // named, and the remaining two, 8 and 9, appear only in the count.
  for (int i = 0; i < 6; ++i) far.push_back({town.Near("B", 9000 + i)});
  town.Add(town.WriteFeatures(far), {u"append=APPEND"});
  const ToolRun many = town.OnRoute(u"Solve", {u"ignore_invalids=HALT"});
  EXPECT_THAT(many, AllOf(Says(Severity::Error, u"Row 7 of Stops"), Says(Severity::Error, u"2 more rows of Stops"),
                          Not(Says(Severity::Error, u"Row 8 of Stops"))));
}

TEST(Solve, AppliesItsOptionsToOneRunOnly) {
  RouteTown town;
  town.MakeRoute();
  town.Add(town.Points({"D", "B"}));
  // The wide tolerance reduces the route from D to B to its two ends. The next solve omits it and
  // gets three points again, so the value did not stay with the layer.
  EXPECT_THAT(town.OnRoute(u"Solve", {u"simplification_tolerance=500 Meters", u"overrides={\"Effort\": 3}"}),
              WarnsOf(message::kUnknownOverride));
  EXPECT_EQ(town.Shapes(u"Route/Routes")[0].points.size(), 2);

  // This JSON breaks off before its value. It must neither fail the solve nor raise the warning
  // about an unknown override.
  const ToolRun run = town.OnRoute(u"Solve", {u"overrides={\"Effort\": "});
  EXPECT_TRUE(run.Succeeded() && !run.Find(message::kUnknownOverride)) << run;
  EXPECT_EQ(town.Shapes(u"Route/Routes")[0].points.size(), 3);
}

TEST(Solve, UsesTimeWindowsWhenAStopHasOne) {
  RouteTown town;
  town.MakeRoute({u"time_of_day=2030-01-07T08:00:00"});
  town.Add(town.Points({"A"}));
  // Leaving A at 08:00, the route reaches C after 2 minutes, at 08:02. The window opens at 08:10,
  // which leaves 8 minutes of waiting. A has no window, so one stop with a window is enough.
  town.Add(town.WriteFeatures({{town.Near("C", 0), {{u"TimeWindowStart", *ParseIsoDate(u"2030-01-07T08:10:00")}}}}));
  EXPECT_THAT(town.OnRoute(u"Solve"), Succeeds());
  EXPECT_THAT(town.Numbers(u"Route/Routes", u"TotalWait_Minutes"), AreNear({8}, 1e-3));
}

TEST(Solve, SaysWhichStartTimeARouteUses) {
  RouteTown town;
  // Three layers in turn take the name Route, so each later one has to be allowed to replace the
  // one before.
  town.options.overwrite = true;
  const String points = town.Points({"A", "C"});
  // Each entry holds a tool name, then its parameters for the network, the layer name and the
  // start time. The newer and older tools name these differently but must lead to the same
  // message.
  for (const StringArray& made :
       {StringArray{u"MakeRouteAnalysisLayer", u"network_data_source", u"layer_name", u"time_of_day"},
        StringArray{u"MakeRouteLayer", u"in_network_dataset", u"out_network_analysis_layer", u"start_date_time"}}) {
    town.MustRun(made[0], {made[1] + u"=" + town.NetworkPath(), made[2] + u"=Route", made[3] + u"=2030-01-07T08:00"});
    town.Add(points);
    const ToolRun run = town.OnRoute(u"Solve");
    ASSERT_TRUE(run.Find(message::kSolvingForStartTime)) << ToUtf8(made[0]) << run;
    EXPECT_EQ(run.Find(message::kSolvingForStartTime)->inserts, StringArray{u"Monday, January 07, 2030 08:00:00"});
  }
  town.MustRun(u"MakeRouteAnalysisLayer", {u"network_data_source=" + town.NetworkPath(), u"layer_name=Route"});
  town.Add(points);
  EXPECT_FALSE(town.OnRoute(u"Solve").Find(message::kSolvingForStartTime));
}

TEST(Solve, KeepsTheEarlierAnswerWheneverItIsCancelled) {
  RouteTown town;
  town.MakeRoute();
  town.Add(town.Points({"A", "C"}));
  ASSERT_EQ(town.SolvedPath(), "ABC");
  const std::string directions = town.Column(u"Route/DirectionPoints", u"Text");
  town.Add(town.Points({"E"}));

  // The limit grows by one after each cancelled solve, so the cancellation falls a little later
  // every time until a solve gets through. The assertion inside also ends the loop if a solve
  // fails for another reason, which would otherwise repeat without end.
  int questions = 1;
  for (ToolRun run; !(run = town.OnRoute(u"Solve", {}, MakeObject<CancelAfter>(questions).Get())).Succeeded();) {
    ASSERT_TRUE(run.outcome == ToolOutcome::Cancelled && run.Find(message::kSolveCancelled)) << run;
    EXPECT_THAT(town.Numbers(u"Route/Routes", u"Total_Minutes"), AreNear({2}));
    EXPECT_EQ(town.Column(u"Route/DirectionPoints", u"Text"), directions);
    ++questions;
  }
  // The count starts at 1 and grows once per cancelled solve, so more than 2 means that at least
  // two solves were really interrupted.
  EXPECT_GT(questions, 2);
}

// A large matrix empties its old lines and stores the new ones in batches, until it saves them: every cancelled solve,
// wherever it stops, leaves the old ones whole.
TEST(Solve, KeepsTheEarlierLinesOfALargeMatrixWheneverItIsCancelled) {
  RouteTown town;
  town.MustRun(u"MakeODCostMatrixAnalysisLayer", {u"network_data_source=" + town.NetworkPath(), u"layer_name=Route"});
  const auto points = [&](int count) {
    std::vector<Town::Feature> features;
    for (int i = 0; i < count; ++i) features.push_back({PointShape(town.At(std::string(1, "ABCDE"[i % 5])))});
    return town.WriteFeatures(features);
  };
  // 400 origins by 250 destinations give the 100,000 lines asserted below.
  town.Add(points(400), {u"sub_layer=Origins"});
  town.Add(points(250), {u"sub_layer=Destinations"});
  ASSERT_THAT(town.OnRoute(u"Solve"), Succeeds());
  const auto lines = [&] { return town.Numbers(u"Route/ODLines", u"Total_Minutes"); };
  const std::vector<double> solved = lines();
  ASSERT_EQ(solved.size(), 100'000);

  town.Add(points(1), {u"sub_layer=Origins"});
  int questions = 1;
  // Solving this matrix is slow to repeat, so the limit grows by about half each time: 1, 2, 4, 7,
  // 11, 17. The stopping points are samples, dense at the start and sparser later.
  for (ToolRun run; !(run = town.OnRoute(u"Solve", {}, MakeObject<CancelAfter>(questions).Get())).Succeeded();
       questions += 1 + questions / 2) {
    ASSERT_EQ(run.outcome, ToolOutcome::Cancelled) << run;
    ASSERT_EQ(lines(), solved) << "after " << questions << " questions";
  }
  EXPECT_GT(questions, 2);
  // The added origin brings 250 more lines, which shows that the solve that got through replaced
  // the old set with 401 by 250.
  EXPECT_EQ(lines().size(), 100'250);
}

TEST(Solve, StopsEveryKindOfAnalysisWhenCancelledEvenIfToldToContinue) {
  RouteTown town;
  town.options.overwrite = true;
  const String places = town.Points({"A", "C"});
  // ServiceArea appears twice because its polygons and its lines go to different output classes.
  for (const auto& [kind, options, inputs, output] : std::vector<std::tuple<String, String, StringArray, String>>{
           {u"ClosestFacility", u"", {u"Facilities", u"Incidents"}, u"CFRoutes"},
           {u"ODCostMatrix", u"", {u"Origins", u"Destinations"}, u"ODLines"},
           {u"ServiceArea", u"", {u"Facilities"}, u"SAPolygons"},
           {u"ServiceArea", u"output_type=LINES", {u"Facilities"}, u"SALines"},
           {u"LocationAllocation", u"", {u"Facilities", u"DemandPoints"}, u"LALines"},
       }) {
    StringArray made{u"network_data_source=" + town.NetworkPath(), u"layer_name=Route"};
    if (!options.empty()) made.push_back(options);
    town.MustRun(u"Make" + kind + u"AnalysisLayer", made);
    for (const String& input : inputs) town.Add(places, {u"sub_layer=" + input});
    const auto solve = [&](int questions) {
      // CONTINUE is passed to show that it softens failures only: a cancelled run must still end
      // as Cancelled, not as a success with warnings.
      return town.OnRoute(u"Solve", {u"terminate_on_solve_error=CONTINUE"}, MakeObject<CancelAfter>(questions).Get());
    };
    int questions = 1;
    // The layer is new and has never been solved, so its output class must stay empty after every
    // cancelled run. The loop ends at the first outcome other than Cancelled, and the check for
    // stored rows below then shows that this run produced an answer.
    for (ToolRun run; (run = solve(questions)).outcome == ToolOutcome::Cancelled; questions += 1 + questions / 4)
      ASSERT_EQ(town.Column(u"Route/" + output, u"ObjectID"), "") << run;
    EXPECT_GT(questions, 2);
    EXPECT_NE(town.Column(u"Route/" + output, u"ObjectID"), "") << ToUtf8(kind);
  }
}

TEST(Solve, GivesEachAnalysisTheSameAnswerThroughItsNewerAndItsOlderTool) {
  RouteTown town;
  town.options.overwrite = true;
  town.OneWay("CB");
  const String facilities = town.Points({"AB", "E"});
  const String others = town.Points({"C", "DE", "BC"});
  const std::tuple<String, StringArray, String, String> cases[] = {
      {u"ClosestFacility", {u"Facilities", u"Incidents"}, u"CFRoutes", u"Total_Minutes"},
      {u"ODCostMatrix", {u"Origins", u"Destinations"}, u"ODLines", u"Total_Minutes"},
      {u"ServiceArea", {u"Facilities"}, u"SAPolygons", u"UpperCutoff"},
      {u"LocationAllocation", {u"Facilities", u"DemandPoints"}, u"LALines", u"Total_Minutes"},
  };
  for (const auto& [kind, inputs, output, figure] : cases) {
    std::vector<std::vector<double>> answers;
    // The newer tool goes first, so answers[0] is its result and answers[1] the older tool's.
    for (const bool is_newer : {true, false}) {
      if (is_newer) {
        town.MustRun(u"Make" + kind + u"AnalysisLayer",
                     {u"network_data_source=" + town.NetworkPath(), u"layer_name=Route"});
      } else {
        town.MustRun(u"Make" + kind + u"Layer", {u"in_network_dataset=" + town.NetworkPath(),
                                                 u"out_network_analysis_layer=Route", u"impedance_attribute=Minutes"});
      }
      town.Add(facilities, {u"sub_layer=" + inputs[0]});
      if (inputs.size() > 1) town.Add(others, {u"sub_layer=" + inputs[1]});
      ASSERT_THAT(town.OnRoute(u"Solve"), Succeeds()) << ToUtf8(kind);
      answers.push_back(town.Numbers(u"Route/" + output, figure));
    }
    // Two empty lists would match each other, so the first must hold something. The pairwise check
    // then needs equal lengths and the same row order.
    EXPECT_FALSE(answers[0].empty()) << ToUtf8(kind);
    EXPECT_THAT(answers[1], testing::Pointwise(testing::DoubleNear(1e-9), answers[0])) << ToUtf8(kind);
  }
}

TEST(Solve, FindsTheSameBestOrderEveryTime) {
  RouteTown town;
  town.MakeRoute({u"sequence=FIND_BEST_ORDER"});
  // With stops that share their places, many orders are equally good.
  std::vector<Town::Feature> stops;
  for (const double share : {0.625, 0.125, 0.875, 0.375})
    for (const char* street : {"CE", "AB", "AD", "BC"}) stops.push_back({town.Near(street, 0, share)});
  // The braces copy these stops before the vector grows, so inserting elements of the vector into
  // itself is sound here. It brings the total to 20, with stops[3] now present three times.
  stops.insert(stops.end(), {stops[3], stops[9], stops[3], stops[0]});
  town.Add(town.WriteFeatures(stops));
  ASSERT_THAT(town.OnRoute(u"Solve"), Succeeds());
  const std::string order = town.Column(u"Route/Stops", u"Sequence");

  // Numbers the rows backwards, from 20 for the first one visited down to 1. The second solve thus
  // starts from a different sequence and must still choose the same order among equally good ones.
  auto sequence = static_cast<std::int32_t>(stops.size());
  Must(ForEachRow(*town.OpenTable(u"Route/Stops"), {}, [&](IRow& row) {
    RETURN_IF_FAILED(row.SetValue(row.Fields().Find(u"Sequence"), sequence--));
    return row.Store();
  }));
  ASSERT_THAT(town.OnRoute(u"Solve"), Succeeds());
  EXPECT_EQ(town.Column(u"Route/Stops", u"Sequence"), order);
}

TEST(Solve, HeedsBarriersOnlyOfTheTypesThatTheirClassHas) {
  RouteTown town;
  town.options.overwrite = true;
  // The route starts halfway along AB, so it never passes this point, and the plain cost to C is
  // 1.5 minutes. With FullEdge the added 0.5 applies to the whole street, and the half that is
  // driven takes 0.25 of it, giving 1.75.
  const Shape point = town.Near("AB", 0, 0.1);
  // Scaling by 0.5 halves the minute from B to C, so the total falls from 1.5 to 1. A barrier that
  // is left out keeps the total at 1.5.
  const Shape line = LineShape({town.At("B"), town.At("C")});
  // Each barrier that is left out is named with the value that it cannot have.
  for (const auto& [name, barrier, minutes, complaint] : std::vector<std::tuple<String, Town::Feature, double, String>>{
           {u"Barriers", {point, {{u"BarrierType", 2}, {u"Attr_Minutes", 0.5}, {u"FullEdge", 1}}}, 1.75, u""},
           {u"Barriers",
            {point, {{u"BarrierType", 1}, {u"Attr_Minutes", 0.5}}},
            1.5,
            u"Row 1 of Barriers has the BarrierType 1, which must be 0 (restriction) or 2 (added cost)."},
           {u"Barriers",
            {point, {{u"BarrierType", 2}, {u"Attr_Minutes", -1}}},
            1.5,
            u"Row 1 of Barriers has the Attr_Minutes -1, which must be a number of 0 or more."},
           {u"Barriers",
            {point, {{u"CurbApproach", 7}}},
            1.5,
            u"Row 1 of Barriers has the CurbApproach 7, which must be 0 (either side), "},
           {u"PolylineBarriers", {line, {{u"BarrierType", 1}, {u"Attr_Minutes", 0.5}}}, 1, u""},
           {u"PolylineBarriers",
            {line, {{u"BarrierType", 2}, {u"Attr_Minutes", 0.5}}},
            1.5,
            u"Row 1 of PolylineBarriers has the BarrierType 2, which must be 0 (restriction) or 1 (scaled cost)."},
       }) {
    // A new layer for each case keeps the barrier of the previous case from affecting this one.
    town.MakeRoute();
    town.Add(town.Points({"AB", "C"}));
    town.Add(town.WriteFeatures({barrier}), {u"sub_layer=" + name});
    const ToolRun run = town.OnRoute(u"Solve");
    if (complaint.empty()) {
      EXPECT_FALSE(testing::Value(run, Says(Severity::Warning, u"Row 1 of"))) << run;
    } else {
      EXPECT_THAT(run, Says(Severity::Warning, complaint)) << run;
    }
    EXPECT_THAT(town.Numbers(u"Route/Routes", u"Total_Minutes"), AreNear({minutes}));
  }
}

TEST(Solve, FailsWhenItsEditsCannotBeSavedAndPutsTheTimeBack) {
  RouteTown town;
  town.MakeRoute();
  ComPtr<IAnalysisContext> analysis;
  ComPtr<IGPValue> output;
  ComPtr<INetworkContext> context;
  Must(town.Utilities()->Open(u"Route", &analysis));
  Must(As<IMapLayer>(analysis)->MakeValue(&output));
  Must(analysis->OpenContext(&context));
  // This is a reference into the solver's own settings, so the checks below see what each run
  // leaves there. Day 40000 is long past, and with the Clock source a solve will move it.
  TimeSettings& time = context->Solver()->Settings().time;
  time = {Date{40000}, TimeOfDayUsage::StartTime, TimeOfDaySource::Clock};

  // With its session gone, the solve has nothing that it could save.
  const auto lose_session = [&](bool*) { return context->Network()->Workspace()->StopEditing(false); };
  const auto messages = CreateMessages();
  // Starts as true so that the check for false proves that the failing run wrote to it.
  bool solved = true;
  EXPECT_TRUE(
      FAILED(RunSolvePlan(*MakeObject<GPTQSolve>(), *analysis, {lose_session, true}, *output, *messages, &solved)));
  EXPECT_FALSE(solved);
  EXPECT_THAT(messages->Messages(), testing::Contains(testing::Field(&GPMessage::code, message::kCannotSaveEdits)));
  // The time is back at its old value, as a failed solve must not leave the refreshed one behind.
  EXPECT_EQ(time.time_of_day, Date{40000});

  // The same layer with a step that simply returns S_OK can save, so this time the refreshed time
  // stays. No stops are needed, since the step does not look for a route.
  Must(RunSolvePlan(*MakeObject<GPTQSolve>(), *analysis, {[](bool*) { return S_OK; }}, *output, *messages, &solved));
  EXPECT_GT(time.time_of_day, Date{40000});
}

TEST(TimeOfDay, FollowsTheClockOnceItIsHalfAMinuteBehind) {
  // Dates count in days, so a second is 1/86400 of one.
  constexpr double kSecond = 1.0 / 86400;
  for (const auto& [source, offset, moves] : {std::tuple(TimeOfDaySource::Clock, -5, false),
                                              {TimeOfDaySource::Clock, -40, true},
                                              {TimeOfDaySource::MapView, 600, true},
                                              {TimeOfDaySource::Fixed, -600, false}}) {
    // A clock time 5 seconds old is kept and one 40 seconds old is renewed. The map view's time
    // moves even from 600 seconds ahead, and a fixed time stays however old it is.
    const Date stored{UtcNow().days + offset * kSecond};
    TimeSettings time{stored, TimeOfDayUsage::StartTime, source, true};
    RefreshTimeOfDay(time);
    EXPECT_EQ(time.time_of_day != stored, moves) << offset;
  }
}

TEST(TimeOfDay, IsReportedAsATimeAWeekdayOrADate) {
  TestHost host;
  // The whole part of a date is the day and the fraction the time: 0.75 is 18:00, and 2.5 is noon
  // on day 2, a Monday. Day 0 shows a time alone, a small day number a weekday, and a real date
  // the full form. With the Clock source the weekday is dropped, and a negative date shows as a
  // question mark.
  for (const auto& [time, shown] : std::vector<std::pair<TimeSettings, std::string>>{
           {{Date{0.75}, TimeOfDayUsage::EndTime}, "18:00:00"},
           {{Date{2.5}, TimeOfDayUsage::StartTime, TimeOfDaySource::MapView, true}, "<Map View> Monday, 12:00:00(UTC)"},
           {{Date{2.5}, TimeOfDayUsage::StartTime, TimeOfDaySource::Clock}, "<Current> 12:00:00"},
           {{*ParseIsoDate(u"2030-01-07T08:00:00"), TimeOfDayUsage::StartTime}, "Monday, January 07, 2030 08:00:00"},
           {{Date{-1}, TimeOfDayUsage::StartTime}, "?"},
       }) {
    const auto messages = CreateMessages();
    ReportTimeOfDay(time, *messages);
    EXPECT_EQ(ToUtf8(messages->Messages().at(0).inserts.at(0)), shown);
  }
}

}  // namespace
}  // namespace trellion
