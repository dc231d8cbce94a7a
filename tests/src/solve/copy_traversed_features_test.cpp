/*
 * Runs the CopyTraversedSourceFeatures tool on a small town and checks the edges, junctions and
 * turns that it writes, along with its refusals. The fixture makes a route layer named Route with
 * two stops and leaves it unsolved, so a successful copy also shows that the tool solves the
 * layer. The service area and closest facility tests put their own layer under the same name,
 * which needs overwriting switched on beforehand.
 */
#include "host/api/catalog.h"
#include "tests/src/solve/route_town.h"

namespace trellion {
namespace {

struct CopyTraversed : testing::Test {
  CopyTraversed() {
    // The two stops lie halfway along their streets, so the route costs 0.5 + 1 + 0.5 minutes on
    // streets and 0.5 for this turn, 2.5 in all.
    town.DelayTurn("ABC", 0.5);
    town.MakeRoute();
    town.Add(town.Points({"AB", "CE"}));
  }

  ToolRun Copy(StringArray arguments, const String& layer = u"Route") {
    arguments.push_back(u"input_network_analysis_layer=" + layer);
    return town.Run(u"CopyTraversedSourceFeatures", arguments);
  }

  RouteTown town;
};

TEST_F(CopyTraversed, CostsAddUpToTheRoutesTotal) {
  ASSERT_THAT(Copy({u"turn_table_name=Moves"}), Succeeds());
  EXPECT_THAT(town.Numbers(u"Route/Routes", u"Total_Minutes"), AreNear({2.5}));
  EXPECT_THAT(town.Numbers(u"Edges", u"Attr_Minutes"), AreNear({0.5, 1, 0.5}));
  EXPECT_THAT(town.Numbers(u"Moves", u"Attr_Minutes"), AreNear({0.5}));

  EXPECT_EQ(town.Column(u"Edges", u"SourceName"), "Streets,Streets,Streets");
  EXPECT_EQ(town.Numbers(u"Edges", u"SourceOID")[1], town.StreetId("BC"));
  EXPECT_EQ(town.Junctions(town.Shapes(u"Edges")[1]), "BC");
  // The route starts and ends at stops in mid-street, which come from a class of the analysis; the
  // two junctions between them, B and C, come from the network.
  EXPECT_EQ(town.Column(u"Junctions", u"SourceType"), "TQ_CLASS,NETWORK,NETWORK,TQ_CLASS");
  EXPECT_EQ(town.Column(u"Moves", u"SourceName"), "Turns");
}

TEST_F(CopyTraversed, ACancelledRunLeavesNoOutputAndNoSolve) {
  ASSERT_THAT(town.OnRoute(u"Solve"), Succeeds());
  const std::string routes = town.Column(u"Route/Routes", u"Total_Minutes");
  // The new stop puts the stored solution out of date, so the tool has to solve again and a
  // cancelled run could show a changed total.
  town.Add(town.Points({"D"}));
  const StringArray arguments = {u"input_network_analysis_layer=Route", u"turn_table_name=Moves"};
  int questions = 1;
  // Each pass raises the count given to CancelAfter by one until a run succeeds. A failure other
  // than a cancellation ends the test at the assertion.
  for (ToolRun run; !(run = town.Run(u"CopyTraversedSourceFeatures", arguments, MakeObject<CancelAfter>(questions).Get()))
                          .Succeeded();
       ++questions) {
    ASSERT_EQ(run.outcome, ToolOutcome::Cancelled) << run;
    EXPECT_EQ(town.Column(u"Route/Routes", u"Total_Minutes"), routes) << questions;
    for (const StringView output : {u"Edges", u"Junctions", u"Moves"})
      EXPECT_FALSE(DatasetTypeAt(town.InWorkspace(output))) << questions << " " << ToUtf8(output);
  }
  EXPECT_GT(questions, 3);
}

TEST_F(CopyTraversed, ReplacesAndProjectsWhenAsked) {
  ASSERT_THAT(Copy({u"turn_table_name=Moves"}), Succeeds());
  EXPECT_THAT(Copy({u"turn_table_name=Moves"}), FailsWith(message::kDatasetExists));

  // Clearing the old stops leaves a route along one street: one edge and no turn, hence the
  // warning about an empty output.
  town.Add(town.Points({"D", "E"}), {u"append=CLEAR"});
  town.options.overwrite = true;
  town.options.output_coordinate_system = u"4326";
  EXPECT_THAT(Copy({u"turn_table_name=Moves"}),
              testing::AllOf(WarnsOf(message::kDatasetExists), WarnsOf(message::kEmptyOutput)));
  ASSERT_EQ(town.Shapes(u"Edges").size(), 1);
  EXPECT_NEAR(town.Shapes(u"Edges")[0].points[0].x, 9, 0.01);
}

TEST_F(CopyTraversed, PutsTheTurnTableBesideAFeatureDataset) {
  const ToolRun run = Copy({u"output_location=Route", u"turn_table_name=Moves"});
  ASSERT_THAT(run, Succeeds());
  EXPECT_EQ(run.Output(u"edge_features"), town.InWorkspace(u"Route/Edges"));
  // The turn table has no feature dataset, so it goes to the workspace itself although the edges
  // go into Route.
  EXPECT_EQ(town.OpenTable(town.InWorkspace(u"Moves"))->FeatureDataset(), nullptr);
}

TEST_F(CopyTraversed, ServesAServiceArea) {
  town.options.overwrite = true;
  town.MustRun(u"MakeServiceAreaAnalysisLayer", {u"network_data_source=" + town.NetworkPath(), u"layer_name=Route",
                                                 u"cutoffs=0.25", u"output_type=LINES"});
  town.Add(town.Points({"A"}));
  ASSERT_THAT(Copy({u"turn_table_name=Moves"}), Succeeds());
  EXPECT_THAT(town.Numbers(u"Edges", u"Attr_Minutes"), AreNear({0.25, 0.25}));
}

TEST_F(CopyTraversed, ServesClosestFacilitiesUnderDefaultNamesBesideATurnSource) {
  town.options.overwrite = true;
  town.MustRun(u"MakeClosestFacilityAnalysisLayer",
               {u"network_data_source=" + town.NetworkPath(), u"layer_name=Route"});
  town.Add(town.Points({"BC"}), {u"sub_layer=Facilities"});
  town.Add(town.Points({"AB"}), {u"sub_layer=Incidents"});
  // Turns is taken by the network's own turn source, so the default name gets a suffix. The second
  // run must replace Turns_1 rather than move on to another number.
  for (int run = 0; run < 2; ++run) EXPECT_EQ(Copy({}).Output(u"turn_table"), town.InWorkspace(u"Turns_1"));
  EXPECT_EQ(town.Column(u"Junctions", u"SourceName"), "Incidents,Roads_Junctions,Facilities");
  EXPECT_THAT(town.Numbers(u"Turns_1", u"Attr_Minutes"), AreNear({0.5}));
}

TEST_F(CopyTraversed, RefusesBeforeItMakesAnything) {
  town.options.overwrite = true;
  // Overwriting is on, so these are refused for reasons that it does not lift. EDGES clashes with
  // the default name of the edge output although the case differs.
  for (const auto& [argument, code] : std::vector<std::pair<String, message::Code>>{
           {u"turn_table_name=EDGES", message::kOutputNameUsedTwice},
           {u"turn_table_name=1st", message::kInvalidDatasetName},
           {u"turn_table_name=Transport/Streets", message::kInvalidDatasetName},
           {u"turn_table_name=Turns", message::kNameTakenInWorkspace},
           {u"edge_feature_class_name=Transport", message::kNameTakenInWorkspace},
           {u"output_location=" + town.Folder(), message::kWrongWorkspaceType},
           {u"output_location=nowhere.gdb", message::kDoesNotExist},
       })
    EXPECT_THAT(Copy({argument}), FailsWith(code));
  EXPECT_THAT(Copy({}, u"Nowhere"), FailsWith(message::kDoesNotExist));

  // These are inputs of the run itself, a street source and the layer's stops, and overwriting
  // does not extend to them.
  for (const auto& [location, input] : {std::pair(u"Transport", u"streets"), {u"Route", u"Route_Stops"}})
    EXPECT_THAT(Copy({Concat(u"output_location=", location), Concat(u"edge_feature_class_name=", input)}),
                FailsWith(message::kDatasetExists));

  for (const auto& [tool, code] : {std::pair(u"MakeODCostMatrixAnalysisLayer", message::kWrongKindOfAnalysis),
                                   {u"MakeServiceAreaAnalysisLayer", message::kServiceAreaLacksLines}}) {
    town.MustRun(tool, {u"network_data_source=" + town.NetworkPath(), u"layer_name=Other"});
    EXPECT_THAT(Copy({u"turn_table_name=Moves"}, u"Other"), FailsWith(code));
  }
  // Edges is the default output name, so a refused run that had started writing would have left
  // it.
  EXPECT_FALSE(DatasetTypeAt(town.InWorkspace(u"Edges")));
}

}  // namespace
}  // namespace trellion
