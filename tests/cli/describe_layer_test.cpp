/*
 * Checks how analysis layers behave from one command to the next. The tests make a layer in a
 * small Town, then run further commands against the same town and look at their messages, exit
 * status or the JSON that describe prints. Options set on the town apply to the runs that come
 * after, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include "tests/support/command_process.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

TEST(DescribeLayer, ShowsTheSettingsThatAnEarlierCommandMade) {
  Town town("A---B");
  const StringArray arguments = {u"network_data_source=" + town.NetworkPath(), u"layer_name=Near",
                                 u"travel_mode=Driving Distance", u"cutoff=250"};
  town.MustRun(u"MakeClosestFacilityAnalysisLayer", arguments);

  const CommandResult result = RunTrellion(town, {u"describe", u"Near", u"--json"});
  // Not const, so operator[] yields null for a missing key and the comparison fails with a
  // readable message.
  nlohmann::json layer = result.Json();
  ASSERT_EQ(result.status, 0) << result;
  EXPECT_EQ(layer["travel_mode"], "Driving Distance");
  EXPECT_EQ(layer["impedance"], "Meters");
  EXPECT_EQ(layer["network"], ToUtf8(town.NetworkPath()));
  EXPECT_EQ(layer["settings"]["DefaultCutoff"], 250);
  EXPECT_EQ(layer["locators"][0]["snap_type"], "SHAPE");
  EXPECT_EQ(layer["attribute_parameters"][0]["parameter"], "Strength");
  EXPECT_FALSE(layer["sub_layers"].empty());
  // The network has no hierarchy, so it has no levels either.
  EXPECT_TRUE(layer["hierarchy_attribute"].is_null());
  // Asks with contains(), as operator[] would add the missing key and could not tell an absent key
  // from a null one.
  EXPECT_FALSE(layer.contains("primary_roads_up_to") || layer.contains("secondary_roads_up_to")) << layer;
}

TEST(MakeLayerAgain, AdvisesOverwritingOnlyWhenThatIsOff) {
  Town town("A---B");
  const StringArray arguments = {u"network_data_source=" + town.NetworkPath(), u"layer_name=Trip"};
  town.MustRun(u"MakeRouteAnalysisLayer", arguments);
  for (const bool overwrite : {false, true}) {
    town.options.overwrite = overwrite;
    const ToolRun run = town.Run(u"MakeRouteAnalysisLayer", arguments);
    ASSERT_TRUE(run.Find(message::kLayerExists)) << run;
    // With overwrite off the advice must be found, so the comparison gives false, equal to false;
    // with it on, find gives npos and both sides are true.
    EXPECT_EQ(run.Find(message::kLayerExists)->text.find(u"--overwrite") == String::npos, overwrite) << run;
  }
}

TEST(MakeLayerAgain, TellsOfTheReplacementOnlyOnceTheLayerIsReplaced) {
  Town town("A---B");
  town.MustRun(u"MakeRouteAnalysisLayer", {u"network_data_source=" + town.NetworkPath(), u"layer_name=Trip"});
  // A network that validates, but on which no layer can be made, as its cost's name holds a blank.
  Town odd("C---D");
  // A copy, so it stays valid when push_back moves the attributes, and the network keeps its
  // original first attribute as well.
  NetworkAttribute blank = odd.Definition().attributes.front();
  blank.name = u"Odd Minutes";
  odd.Definition().attributes.push_back(blank);
  // With overwriting on, the name Trip being taken is not what stops the next run.
  town.options.overwrite = true;
  const ToolRun failed =
      town.Run(u"MakeRouteAnalysisLayer", {u"network_data_source=" + odd.NetworkPath(), u"layer_name=Trip"});
  ASSERT_FALSE(failed.Succeeded()) << failed;
  EXPECT_TRUE(failed.Find(message::kBadAttributeName)) << failed;
  EXPECT_FALSE(failed.Find(message::kLayerExists)) << failed;
  // The failed run must leave the old layer in place, still on the town's network and not on the
  // odd one.
  const CommandResult kept = RunTrellion(town, {u"describe", u"Trip", u"--json"});
  ASSERT_EQ(kept.status, 0) << kept;
  EXPECT_EQ(kept.Json()["network"], ToUtf8(town.NetworkPath()));

  const ToolRun replaced = town.Run(u"MakeRouteAnalysisLayer",
                                    {u"network_data_source=" + town.NetworkPath(), u"layer_name=Trip"});
  ASSERT_TRUE(replaced.Succeeded()) << replaced;
  EXPECT_TRUE(replaced.Find(message::kLayerExists)) << replaced;
}

TEST(CopyToALayer, OnlyAddsRowsToItsClasses) {
  Town town("A---B");
  town.MustRun(u"MakeRouteAnalysisLayer", {u"network_data_source=" + town.NetworkPath(), u"layer_name=Trip"});
  const String stops = town.Write(u"stop.geojson", R"({"type": "Point", "coordinates": [9, 50]})");
  for (const String target : {u"Trip/Trip_Stops", u"Trip/Stops", u"trip/More"}) {
    // Even --overwrite must not let a copy replace a class of a layer or add a new one such as
    // More.
    const CommandResult refused = RunTrellion(town, {u"copy", stops, target, u"--overwrite"});
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_NE(refused.err.find("--append"), std::string::npos) << refused;
  }
  const CommandResult added = RunTrellion(town, {u"copy", stops, u"Trip/Stops", u"--append"});
  EXPECT_EQ(added.status, 0) << added;
  const nlohmann::json layer = RunTrellion(town, {u"describe", u"Trip", u"--json"}).Json();
  // The file holds a single point, so one row also shows that the refused copies added nothing.
  EXPECT_EQ(layer["sub_layers"][0]["rows"], 1) << layer;
  EXPECT_EQ(RunTrellion(town, {u"describe", u"Trip/More"}).status, 1);
}

}  // namespace
}  // namespace trellion
