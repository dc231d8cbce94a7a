/*
 * Runs the `properties` command on a closest facility layer called Near and checks what it reads,
 * what it writes and that a refused write leaves nothing behind. The fixture makes the layer anew
 * for each test, and the commands share its town, so a later command sees what an earlier one
 * wrote. Within a test the steps therefore build on each other: moving a write above a read
 * changes what the read should expect.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/command_process.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

using testing::HasSubstr;

// The town must outlive each command that a test runs, as it is the one place where Near and its
// settings pass from one command to the next.
class Properties : public testing::Test {
 protected:
  // The cutoff of 250 is read back as DefaultCutoff by the first test, so the two numbers must
  // change together.
  Properties() {
    table_ = town_.WriteFeatures({{PointShape(town_.At("A")), {{u"Name", u"depot"}, {u"Bays", 2}}}});
    town_.MustRun(u"MakeClosestFacilityAnalysisLayer",
                  {u"network_data_source=" + town_.NetworkPath(), u"layer_name=Near", u"cutoff=250"});
  }

  // Takes its arguments by value, since it puts the command's name in front of them. It does not
  // look at the status: some tests want a failure, so each caller states the status that it
  // expects.
  CommandResult Run(StringArray arguments) {
    arguments.insert(arguments.begin(), u"properties");
    return RunTrellion(town_, arguments);
  }
  // Starts a new command on each call, so two results that are compared show what was changed
  // between them.
  nlohmann::json Solver() { return Run({u"Near", u"--json"}).Json()["solver"]; }

  Town town_{"A---B"};
  String table_;  ///< Of facilities.
};

TEST_F(Properties, ReadEveryKeyOfTheSolverAndOfTheDirections) {
  const CommandResult solver = Run({u"Near", u"--json"});
  ASSERT_EQ(solver.status, 0) << solver;
  const nlohmann::json shown = solver.Json();
  // The cutoff was given to the tool as text, but is shown as a JSON number.
  EXPECT_EQ(shown["solver"]["DefaultCutoff"], 250);
  EXPECT_EQ(shown["solver"]["TravelDirection"], "TRAVEL_TO");
  EXPECT_EQ(shown["solver"]["TravelMode"], "Driving Time");
  EXPECT_TRUE(shown["solver"]["Restrictions"].is_array());
  EXPECT_FALSE(shown["solver"].contains("TQ_FUNC_APPLY_TRAVEL_MODE")) << "it is only written";
  EXPECT_FALSE(shown["solver"].contains("MaxValueForHierarchy")) << "the network has no hierarchy";
  EXPECT_TRUE(shown["parameters"]["Oneway"].contains("Strength")) << shown;

  // This result is kept and read again below, after TimeAttribute has been set, so it still stands
  // for the layer as it was made.
  const CommandResult directions = Run({u"Near", u"--directions", u"--json"});
  ASSERT_EQ(directions.status, 0) << directions;
  EXPECT_EQ(directions.Json()["directions"]["OutputType"], "COMPLETE");
  EXPECT_TRUE(directions.Json()["directions"]["SupportedLanguages"].is_array());
  // Unset, the directions are timed as the routes are, and the outline says by what.
  EXPECT_EQ(directions.Json()["directions"]["TimeAttribute"], "");
  EXPECT_THAT(Run({u"Near", u"--directions"}).out,
              HasSubstr("TimeAttribute: none set, so that of the routes: Minutes"));
  ASSERT_EQ(Run({u"Near", u"--directions", u"TimeAttribute=Minutes"}).status, 0);
  // The line break in the expected text shows that nothing follows the value, unlike the longer
  // explanation given while the key is unset.
  EXPECT_THAT(Run({u"Near", u"--directions"}).out, HasSubstr("TimeAttribute: Minutes\n"));
  // Nor can it be unset again, which is told rather than ignored.
  const CommandResult unset = Run({u"Near", u"--directions", u"TimeAttribute="});
  EXPECT_EQ(unset.status, 1) << unset;
  EXPECT_THAT(unset.err, HasSubstr("The key TimeAttribute cannot be made none. Nothing was changed."));

  // Whether directions tell times stays with the layer, as help says.
  EXPECT_EQ(directions.Json()["directions"]["ReportTime"], true);
  // The layer gets a facility at A and an incident at B before Directions runs on it. Concat joins
  // the sub-layer's name because both parts are plain character pointers there, which + cannot
  // add; the table is a String, so + serves.
  for (const auto& [sub_layer, table] : {std::pair{u"Facilities", table_},
                                          std::pair{u"Incidents", town_.WriteFeatures({{PointShape(town_.At("B"))}})}})
    town_.MustRun(u"AddLocations", {u"in_network_analysis_layer=Near", Concat(u"sub_layer=", sub_layer), u"in_table=" + table});
  // The tool's argument is stored on the layer: the next `properties` command, which does not
  // mention it, reads ReportTime as false.
  town_.MustRun(u"Directions", {u"in_network_analysis_layer=Near", u"report_time=NO_REPORT_TIME"});
  EXPECT_EQ(Run({u"Near", u"--directions", u"--json"}).Json()["directions"]["ReportTime"], false);
  EXPECT_THAT(RunTrellion(town_, {u"help", u"Directions"}).out,
              HasSubstr("REPORT_TIME, NO_REPORT_TIME\n      Default: the layer's, as last set"));

  // A service area layer can be read by this command, but asking for its directions is refused
  // with status 1 and not answered with an empty list.
  town_.MustRun(u"MakeServiceAreaAnalysisLayer", {u"network_data_source=" + town_.NetworkPath(), u"layer_name=Area"});
  const CommandResult none = Run({u"Area", u"--directions"});
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("has no directions")) << none;
}

// The key is typed as uturns and comes back as UTurns, so keys are matched without regard to case
// and reported in their own spelling.
TEST_F(Properties, WriteThroughTheHelperForTheNextCommandAndReportEachWrite) {
  const CommandResult written =
      Run({u"Near", u"uturns=NO_UTURNS", u"DefaultCutoff=12.5", u"Restrictions=", u"--verbose", u"--json"});
  ASSERT_EQ(written.status, 0) << written;
  EXPECT_EQ(written.Json()["outputs"]["UTurns"], "NO_UTURNS");
  // The outputs give the written value as text, "12.5", while `describe` below gives the stored
  // one as a number.
  EXPECT_EQ(written.Json()["outputs"]["DefaultCutoff"], "12.5");
  EXPECT_THAT(written.err, HasSubstr("Near: solver UTurns = NO_UTURNS"));

  // Reading through another command shows that the write lasted beyond the one that made it.
  const nlohmann::json described = RunTrellion(town_, {u"describe", u"Near", u"--json"}).Json();
  EXPECT_EQ(described["u_turns"], "NO_UTURNS");
  EXPECT_EQ(described["settings"]["DefaultCutoff"], 12.5);
  EXPECT_TRUE(Solver()["Restrictions"].empty());

  // The text gives each key that was written too, one that is now none or that is only written among them.
  const CommandResult plain =
      Run({u"Near", u"TQ_FUNC_APPLY_TRAVEL_MODE=Driving Time", u"UTurns=ALLOW_UTURNS", u"TimeOfDay="});
  // The keys come in the order in which they were given, not sorted, and a key with no value to
  // show still has its line, ending at the equals sign.
  EXPECT_EQ(plain.out, "TQ_FUNC_APPLY_TRAVEL_MODE=\nUTurns=ALLOW_UTURNS\nTimeOfDay=\n") << plain;

  const CommandResult directions = Run({u"Near", u"--directions", u"LengthUnits=Meters"});
  ASSERT_EQ(directions.status, 0) << directions;
  EXPECT_EQ(Run({u"Near", u"--directions", u"--json"}).Json()["directions"]["LengthUnits"], "Meters");

  // A switch takes true or false, as a tool's does.
  town_.MustRun(u"MakeServiceAreaAnalysisLayer", {u"network_data_source=" + town_.NetworkPath(), u"layer_name=Area"});
  // With false first, the second round has a real change to make: TRUE must turn NO_TRIM_POLYS
  // back into TRIM_POLYS. Its capitals also show that the case of the value does not matter.
  for (const auto& [flag, keyword] :
       {std::pair{u"TrimPolygons=false", "NO_TRIM_POLYS"}, {u"TrimPolygons=TRUE", "TRIM_POLYS"}}) {
    const CommandResult switched = Run({u"Area", flag, u"--json"});
    ASSERT_EQ(switched.status, 0) << switched;
    EXPECT_EQ(switched.Json()["outputs"]["TrimPolygons"], keyword);
    EXPECT_EQ(Run({u"Area", u"--json"}).Json()["solver"]["TrimPolygons"], keyword);
  }
}

TEST_F(Properties, AFailedWriteChangesNothing) {
  // Taken before the first case and compared after the last, so a trace left by any of them fails
  // the test.
  const nlohmann::json before = Solver();
  // Most cases put a valid UTurns=NO_UTURNS before the bad argument, so that there is something to
  // be left half done. Status 1 means that a known key refused its value. Status 2 means that the
  // argument itself is wrong: a key that is only read, unknown or given twice, or one without a
  // value.
  const struct {
    StringArray arguments;
    int status;
    const char* complaint;
  } cases[] = {
      {{u"UTurns=NO_UTURNS", u"TravelDirection=SIDEWAYS"}, 1, "Give one of: TRAVEL_TO, TRAVEL_FROM"},
      {{u"UTurns=NO_UTURNS", u"DefaultCutoff=far"}, 1, "DefaultCutoff cannot take \"far\""},
      {{u"UTurns=NO_UTURNS", u"DefaultCutoff=-1"},
       1,
       "DefaultCutoff cannot take \"-1\". The value must be greater than zero. Nothing was changed."},
      {{u"UTurns=NO_UTURNS", u"DefaultTargetFacilityCount=1.5"},
       1,
       "DefaultTargetFacilityCount cannot take \"1.5\". It takes whole numbers alone. Nothing was changed."},
      {{u"UTurns=NO_UTURNS", u"TravelDirection=true"}, 1, "Give one of: TRAVEL_TO, TRAVEL_FROM"},
      {{u"UTurns=NO_UTURNS", u"SolverName=Mine"}, 2, "only read"},
      {{u"UTurns=NO_UTURNS", u"UTurn=NO_UTURNS"}, 2, "Did you mean UTurns? `trellion properties Near` lists every"},
      {{u"Nope=1"}, 2, "There is no key Nope here. `trellion properties Near` lists every key."},
      {{u"UTurns=NO_UTURNS", u"uturns=ALLOW_UTURNS"}, 2, "The key UTurns is given twice. Give each key once."},
      {{u"UTurns"}, 2, "no KEY=VALUE"},
  };
  for (const auto& [arguments, status, complaint] : cases) {
    StringArray all = {u"Near"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const CommandResult result = Run(all);
    EXPECT_EQ(result.status, status) << result;
    EXPECT_THAT(result.err, HasSubstr(complaint));
  }
  EXPECT_EQ(Solver(), before);

  // A write that would be taken alone may change the layer's classes, and is undone with the one that is refused.
  const auto routes_fields = [&] { return town_.OpenTable(u"Near/CFRoutes")->Fields().Count(); };
  // The count is taken from a table opened anew at each call, so it follows changes made by other
  // commands.
  const std::int32_t fields = routes_fields();
  EXPECT_EQ(Run({u"Near", u"Accumulators=Meters", u"UTurns=BOGUS"}).status, 1);
  EXPECT_EQ(routes_fields(), fields);
  // The same Accumulators write without the bad argument does add fields. This proves that the
  // refused command above had something to undo.
  EXPECT_EQ(Run({u"Near", u"Accumulators=Meters"}).status, 0);
  EXPECT_GT(routes_fields(), fields);
}

TEST_F(Properties, ListTheFieldMappingsOfASubLayerForATable) {
  const String& table = table_;
  const CommandResult listed = Run({u"Near/Facilities", u"--field-mappings", table, u"--json"});
  ASSERT_EQ(listed.status, 0) << listed;
  const nlohmann::json shown = listed.Json();
  // The table's own Name column is found for the sub-layer's Name field without being told.
  EXPECT_EQ(shown["fields"][0]["name"], "Name");
  EXPECT_EQ(shown["fields"][0]["input_field"], "Name");
  EXPECT_THAT(shown["field_mappings"].get<std::string>(), testing::StartsWith("Name Name #;"));

  // Only the path's depth differs in the second of these: a sub-layer that takes no such mapping
  // gives status 1, and a layer named without any sub-layer gives 2.
  EXPECT_EQ(Run({u"Near/CFRoutes", u"--field-mappings", table}).status, 1);
  EXPECT_EQ(Run({u"Near", u"--field-mappings", table}).status, 2);
}

}  // namespace
}  // namespace trellion
