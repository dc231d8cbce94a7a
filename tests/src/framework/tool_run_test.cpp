/*
 * Runs the sample tool PlanGPSTrip from end to end, with arguments given as name=value texts, and
 * checks what a caller gets back: outcome, result, outputs and messages. The fixture registers the
 * tool, keeps a TestHost whose options act as the environment, and writes small input files. The
 * earlier tests look at how defaults and bad values are treated, the later ones at what a run
 * leaves behind in its workspaces.
 */
#include <gmock/gmock.h>

#include "tests/sample/sample_tool.h"
#include "tests/support/test_host.h"

namespace trellion {
namespace {

using testing::HasSubstr;

class SampleToolRun : public testing::Test {
 protected:
  SampleToolRun() { RegisterSampleTool(); }

  ToolRun Run(StringArray arguments) { return host_.Run(u"PlanGPSTrip", std::move(arguments)); }

  String WriteFeature(StringView name, const std::string& geometry) {
    // geometry is pasted in as it is, so it must be a whole JSON object; the brackets that close
    // the feature and the collection follow it. Name is a text and Size a number, which the
    // label_field cases rely on.
    return host_.Write(name, R"({"type": "FeatureCollection", "features": [{"type": "Feature",
        "properties": {"Name": "Mill", "Size": 3}, "geometry": )" +
                                 geometry + "}]}");
  }
  String Points() { return WriteFeature(u"points.geojson", R"({"type": "Point", "coordinates": [9, 50]})"); }
  String Lines() {
    return WriteFeature(u"lines.geojson", R"({"type": "LineString", "coordinates": [[9, 50], [9, 51]]})");
  }

  TestHost host_;
};

TEST_F(SampleToolRun, DefaultsFollowTheGivenValuesAndNeverReplaceThem) {
  // The summary joins the values with bars and skips the empty ones. Speed defaults to 90 for a
  // car and 15 for a bicycle, and # asks for that default. A given speed brings the note "own
  // speed" unless a note is given too. An empty rests= clears the list instead of restoring 5;10,
  // and @ reads the value from a file, without its final newline.
  const std::pair<StringArray, std::string> cases[] = {
      {{u"vehicle=CAR"}, "CAR|90|true|5;10"},
      {{u"vehicle=bicycle", u"speed=#"}, "BICYCLE|15|true|5;10"},
      {{u"speed=30", u"VEHICLE=CAR"}, "CAR|own speed|30|true|5;10"},
      {{u"vehicle=CAR", u"note=mine", u"speed=30"}, "CAR|mine|30|true|5;10"},
      {{u"vehicle=CAR", u"tolls=no_tolls", u"rests="}, "CAR|90|false"},
      {{u"vehicle=CAR", u"tolls=false", u"rests=1.5; 2"}, "CAR|90|false|1.5;2"},
      {{u"vehicle=CAR", u"password=@" + host_.Write(u"secret", "a=b c\n")}, "CAR|90|true|5;10|a=b c"},
  };
  for (const auto& [arguments, summary] : cases) {
    const ToolRun run = Run(arguments);
    EXPECT_EQ(ToUtf8(run.Output(u"summary")), summary) << run;
    EXPECT_EQ(run.messages.size(), 1) << run;
  }
}

TEST_F(SampleToolRun, TakesADefaultFromTheEnvironment) {
  host_.options.output_coordinate_system = u"32632";
  EXPECT_EQ(Run({u"vehicle=CAR"}).Output(u"summary"), u"CAR|90|true|5;10|EPSG:32632");
  // The system of the reference, 4326 for GeoJSON, goes before the one from the environment.
  EXPECT_EQ(Run({u"vehicle=CAR", u"reference=" + Points()}).Output(u"summary"), u"CAR|90|true|5;10|EPSG:4326");

  host_.options.output_coordinate_system = u"nowhere";
  EXPECT_EQ(Run({u"vehicle=CAR"}).outcome, ToolOutcome::Failed);
}

TEST_F(SampleToolRun, ABadValueIsNamedAndNothingIsExecuted) {
  struct Case {
    StringArray arguments;
    String parameter;
    message::Code code;
    std::string text;
  };
  const String places = u"places=" + Points();
  // Each case has one thing wrong, so that exactly one message is expected. 201, for example, is
  // just past the upper limit of 200.
  const Case cases[] = {
      {{}, u"vehicle", message::kValueRequired, "Vehicle: a value is required"},
      {{u"vehicle=BYCICLE"}, u"vehicle", message::kNotInDomain, "Did you mean BICYCLE?"},
      {{u"vehicle=CAR", u"tolls=TOLS"}, u"tolls", message::kNotInDomain, "Did you mean TOLLS?"},
      {{u"vehicle=CAR", u"speed=fast"}, u"speed", message::kWrongValueType, "\"fast\""},
      {{u"vehicle=CAR", u"speed=201"}, u"speed", message::kOutOfRange, "1 and 200"},
      {{u"vehicle=CAR", u"rests=5;x"}, u"rests", message::kWrongValueType, "\"x\""},
      {{u"vehicle=CAR", u"places=Nowhere"}, u"places", message::kDoesNotExist, "Places: \"Nowhere\""},
      // A file that is there, with a row that cannot be read, is not said not to exist.
      {{u"vehicle=CAR", u"places=" + host_.Write(u"torn.csv", "Name,WKT\na,\"POINT (9 50)\"\nb,\"POINT (9 50\"\n")},
       u"places",
       message::kUnreadableInput,
       "Places: Cannot read feature 2 of"},
      {{u"vehicle=CAR", u"places=" + host_.InWorkspace()}, u"places", message::kWrongValueType, "Feature Layer"},
      {{u"vehicle=CAR", u"places=" + Lines()}, u"places", message::kWrongShapeType, "point"},
      {{u"vehicle=CAR", places, u"label_field=Title"}, u"label_field", message::kFieldNotFound, "Title"},
      {{u"vehicle=CAR", places, u"label_field=size"}, u"label_field", message::kWrongFieldType, "size is of type Long"},
      {{u"vehicle=CAR", u"report=" + host_.Write(u"old.txt", "")}, u"report", message::kOutputExists, "--overwrite"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.arguments);
    // A required value left out is a misuse of the tool, as a parameter that it lacks is; a bad one, a failure.
    EXPECT_EQ(run.outcome, c.code == message::kValueRequired ? ToolOutcome::Misused : ToolOutcome::Failed) << run;
    EXPECT_TRUE(run.outputs.empty()) << run;
    ASSERT_EQ(run.messages.size(), 1) << run;
    EXPECT_EQ(run.messages[0].code, c.code) << run;
    EXPECT_EQ(run.messages[0].parameter_name, c.parameter) << run;
    EXPECT_THAT(ToUtf8(run.messages[0].text), HasSubstr(c.text));
  }
}

TEST_F(SampleToolRun, WarnsOfAValueThatIsChangedOrUnused) {
  // The report's .html comes back as .txt, and tolls are not used for a bicycle. Both only warn,
  // so the run still succeeds.
  const ToolRun run = Run({u"vehicle=BICYCLE", u"tolls=TOLLS", u"report=" + host_.Path(u"trip.html")});
  EXPECT_TRUE(run.Succeeded()) << run;
  EXPECT_EQ(run.Output(u"report"), host_.Path(u"trip.txt"));
  // Both messages must be there before the results of Find are dereferenced.
  ASSERT_TRUE(run.Find(message::kValueChanged) && run.Find(message::kValueNotUsed)) << run;
  EXPECT_EQ(run.Find(message::kValueChanged)->parameter_name, u"report");
  EXPECT_EQ(run.Find(message::kValueNotUsed)->parameter_name, u"tolls");
}

TEST_F(SampleToolRun, TheOutcomeFollowsTheResultAndTheMessages) {
  struct Case {
    String ending;
    ToolOutcome outcome;
    HRESULT result;
    std::string last_text;
  };
  // Outcome and result are separate: COMPLAIN returns S_OK yet fails because of the error among
  // its messages, and THROW ends as E_OUTOFMEMORY instead of leaving the run as an exception. The
  // %1 in 100%1 must come through unexpanded.
  const Case cases[] = {
      {u"WARN", ToolOutcome::Succeeded, S_OK, "The field 100%1 already exists."},
      {u"COMPLAIN", ToolOutcome::Failed, S_OK, "greater than zero"},
      {u"FAIL", ToolOutcome::Failed, E_ACCESSDENIED, "The road is shut."},
      {u"THROW", ToolOutcome::Failed, E_OUTOFMEMORY, "memory"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run({u"vehicle=CAR", u"ending=" + c.ending});
    EXPECT_EQ(run.outcome, c.outcome) << run;
    EXPECT_EQ(run.result, c.result) << run;
    EXPECT_THAT(ToUtf8(run.messages.back().text), HasSubstr(c.last_text));
    // A run that failed made nothing, and says so.
    EXPECT_EQ(run.outputs.empty(), c.outcome != ToolOutcome::Succeeded) << run;
  }
}

TEST_F(SampleToolRun, ARunThatFailsOrWritesNothingRemovesTheWorkspacesItMadeAndKeepsThoseThatWereThere) {
  ASSERT_EQ(CreateFolders(host_.Path(u"kept")), S_OK);
  // made is the topmost folder that the run has to create: a for a/b.gdb, but only the new.gdb
  // inside kept, as kept was there before.
  for (const auto& [workspace, made] : std::vector<std::pair<StringView, StringView>>{
           {u"new.gdb", u"new.gdb"}, {u"a/b.gdb", u"a"}, {u"folder", u"folder"}, {u"kept/new.gdb", u"kept/new.gdb"}}) {
    SCOPED_TRACE(ToUtf8(workspace));
    host_.options.workspace = host_.Path(workspace);
    host_.options.scratch_workspace = host_.Path(u"scratch/s.gdb");
    // One ending fails through a message and the other through its result, and both must clean up.
    for (const StringView ending : {u"COMPLAIN", u"FAIL"})
      EXPECT_FALSE(Run({u"vehicle=CAR", Concat(u"ending=", ending)}).Succeeded());
    EXPECT_FALSE(PathExists(host_.Path(made)));
    EXPECT_FALSE(PathExists(host_.Path(u"scratch")));
    EXPECT_TRUE(IsFolder(host_.Path(u"kept")));
    // One that succeeds keeps a workspace only if it wrote there.
    EXPECT_TRUE(host_.MustRun(u"PlanGPSTrip", {u"vehicle=CAR"}).Succeeded());
    EXPECT_FALSE(PathExists(host_.Path(made)));
    EXPECT_FALSE(PathExists(host_.Path(u"scratch")));
    // This run writes the layer Sights to the workspace, which therefore stays, while the unused
    // scratch workspace goes as before.
    EXPECT_TRUE(host_.MustRun(u"PlanGPSTrip", {u"vehicle=CAR", u"places=" + Points(), u"layer=Sights"}).Succeeded());
    EXPECT_TRUE(PathExists(host_.Path(workspace)));
    EXPECT_FALSE(PathExists(host_.Path(u"scratch")));
    // A failed EXPECT does not end the pass, so this clears a scratch folder left behind before
    // the next workspace is tried. It must return S_OK even when there is nothing to remove.
    ASSERT_EQ(RemovePath(host_.Path(u"scratch")), S_OK);
  }
}

TEST_F(SampleToolRun, ALayerIsThereForTheNextRun) {
  const StringArray make = {u"vehicle=CAR", u"places=" + Points(), u"layer=My Places"};
  EXPECT_FALSE(host_.MustRun(u"PlanGPSTrip", make).Find(message::kOutputInMemory));
  // The layer is found by its name, whatever the case of the letters.
  host_.MustRun(u"PlanGPSTrip", {u"vehicle=CAR", u"places=my places", u"label_field=Name"});
  // Plain Run, since the same output cannot be made a second time until overwrite is set.
  EXPECT_TRUE(Run(make).Find(message::kOutputExists));
  host_.options.overwrite = true;
  host_.MustRun(u"PlanGPSTrip", make);

  host_.options.workspace.clear();
  // Without a workspace the layer can only be held in memory, and a message has to say so.
  EXPECT_TRUE(host_.MustRun(u"PlanGPSTrip", make).Find(message::kOutputInMemory));
}

}  // namespace
}  // namespace trellion
