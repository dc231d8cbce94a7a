/*
 * Takes a four-junction town through the network dataset tools: creating from a template,
 * building, upgrading, overwriting and writing a template back. Create writes kTemplate with one
 * piece replaced and passes the file to CreateFromFile, Run applies a further tool to the
 * resulting Transport/Roads, and Network opens that dataset to inspect it. A test therefore has to
 * create the network before it can run a tool on it with success. Settings such as overwrite stay
 * in force for the rest of a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/api/catalog.h"
#include "platform/object.h"
#include "tests/support/command_process.h"
#include "tests/support/sample_tables.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

using testing::HasSubstr;

constexpr StringView kTemplate =
    uR"(
<NetworkDataset name="Roads">
  <Sources>
    <EdgeSource name="maps.ann.STREETS"/>
    <TurnSource name="Turns"/>
    <SystemJunctionSource name="Corners"/>
  </Sources>
  <Attributes>
    <Attribute name="Minutes" usage="Cost" units="Minutes">
      <Evaluator source="maps.ann.Streets" expression="cost">
        speed = [Meters] / [Minutes]
        cost = [Meters] / speed
      </Evaluator>
      <Evaluator source="Corners" constant="0.1"/>
    </Attribute>
  </Attributes>
  <Directions/>
</NetworkDataset>)";

std::string Printed(const ToolRun& run) { return (std::ostringstream() << run).str(); }

class NetworkTools : public testing::Test {
 protected:
  // Returns the run without checking it, so that callers can also expect a failure.
  ToolRun CreateFromFile(const String& file, StringView feature_dataset = u"Transport") {
    town_.Sources();
    return town_.Run(u"CreateNetworkDatasetFromTemplate",
                     {u"network_dataset_template=" + file, Concat(u"output_feature_dataset=", feature_dataset)});
  }

  /// From the template, with one piece of it replaced.
  ToolRun Create(StringView piece = u"Roads", StringView replacement = u"Roads") {
    // ReplaceAll changes each occurrence, so a piece must be long enough to be unique. That is why
    // cases below use "Minutes" together with usage: the quoted word alone would change the units
    // as well. Each call writes to the same file, and the defaults replace Roads by itself, which
    // leaves the template as it is.
    return CreateFromFile(town_.Write(u"roads.XML", ToUtf8(ReplaceAll(kTemplate, piece, replacement))));
  }

  ToolRun Run(StringView tool, ITrackCancel* cancel = nullptr) {
    return town_.Run(tool, {u"in_network_dataset=Transport/Roads"}, cancel);
  }

  // Opens the dataset anew on each call, so that checks see what the last tool left behind.
  ComPtr<INetworkDataset> Network() {
    ComPtr<INetworkDataset> network;
    Must(OpenDataset(town_.InWorkspace(u"Transport/Roads"), &network));
    return network;
  }

  // Streets AB, BC and BD meet at B, which makes three edges and four junctions. AB is feature 1
  // in messages.
  Town town_{R"(
      A---B---C
          |
          D )"};
};

TEST_F(NetworkTools, TakeStreetsToABuiltNetworkAndItsTemplateToAnEqualOne) {
  town_.BanTurn("ABD");
  const ToolRun created = Create();
  ASSERT_TRUE(created.Succeeded()) << created;
  EXPECT_EQ(created.Output(u"output_network"), town_.InWorkspace(u"Transport/Roads"));
  const ToolRun built = Run(u"BuildNetwork");
  ASSERT_TRUE(built.Succeeded()) << built;
  EXPECT_EQ(built.Find(message::kBuildErrorsListed), nullptr);

  nlohmann::json described = RunTrellion(town_, {u"describe", u"Transport/Roads", u"--json"}).Json();
  EXPECT_EQ(described["state"], "built");
  EXPECT_EQ(described["edges"], 3);
  EXPECT_EQ(described["junctions"], 4);
  EXPECT_EQ(described["turns"], 1);
  EXPECT_EQ(described["sources"][0]["name"], "Streets");
  // The junction class is named after the network, not after the name Corners in the template.
  EXPECT_EQ(described["sources"][2]["name"], "Roads_Junctions");

  std::string written;
  const String file = town_.Path(u"written.xml");
  town_.MustRun(u"CreateTemplateFromNetworkDataset",
                {u"network_dataset=Transport\\Roads", u"output_network_dataset_template=" + file});
  Must(ReadFile(file, &written));
  EXPECT_THAT(written, HasSubstr(R"(catalogPath="/FD=Transport/ND=Roads")"));

  // Roads still exists and overwriting is off, so the same file works only after the network is
  // deleted. Its definition has to be read before that.
  EXPECT_FALSE(CreateFromFile(file).Succeeded());
  NetworkDefinition original = Network()->Definition();
  Must(Network()->Delete());
  ASSERT_TRUE(CreateFromFile(file).Succeeded());
  // The system junction class is created again with the network and gets a new identifier. Taking
  // that one value over lets the comparison cover all the rest.
  original.sources[2].class_id = Network()->Definition().sources[2].class_id;
  EXPECT_TRUE(Network()->Definition() == original);
}

TEST_F(NetworkTools, AFaultyTemplateGetsAClearErrorAndCreatesNothing) {
  // One fault for each case: piece is swapped for replacement, and the run must report code and
  // print complaint.
  struct Case {
    StringView piece, replacement;
    message::Code code;
    const char* complaint;
  };
  const Case cases[] = {
      {u"</Sources>", u"", message::kInvalidTemplate, "Line 18"},
      {u"\"Roads\"", u"\"../Roads\"", message::kInvalidTemplate, "cannot name a dataset"},
      {u"\"Roads\"", u"\"Roads\" type=\"Shapefile\"", message::kNotAGeodatabaseNetwork, "geodatabase"},
      {u"<TurnSource name=\"Turns\"/>", u"<TurnSource name='Bans'/><EdgeSource name='Paths'/>",
       message::kCannotCreateNetwork, "feature dataset: Bans, Paths.\n"},
      {u"TurnSource", u"JunctionSource", message::kCannotCreateNetwork, "Turns must hold points"},
      {u"STREETS\"", u"STREETS\" fromElevationField='Name' toElevationField='Name'", message::kCannotCreateNetwork,
       "no numeric field Name"},
      {u"/ speed", u"/ [Speed]", message::kCannotCreateNetwork,
       "attribute Minutes fails for Streets, in line 2 of its script: there is no field [Speed]"},
      {u"<Directions/>", u"<Directions><Signposts features='Turns' streetsTable='Streets'/></Directions>",
       message::kSignpostTableMissing, "Streets"},
      {u"<Directions/>", u"<Traffic><Live table='Codes'/></Traffic>", message::kLiveTrafficTableMissing, "Codes"},
      // Analysis layers name fields after cost attributes.
      {u"\"Minutes\" usage", u"\"Drive Time\" usage", message::kBadAttributeName, "\"Drive Time\""},
      {u"\"Minutes\" usage", u"\"Length-m\" usage", message::kBadAttributeName, "characters: \"-\""},
  };
  for (const auto& [piece, replacement, code, complaint] : cases) {
    const ToolRun run = Create(piece, replacement);
    EXPECT_FALSE(run.Succeeded()) << complaint;
    EXPECT_TRUE(run.Find(code)) << run;
    EXPECT_THAT(Printed(run), HasSubstr(complaint));
    // Two datasets means that the failed run left neither a network nor a junction class behind.
    EXPECT_EQ(town_.Sources().Contents().size(), 2U) << complaint;
  }

  Must(CreateFolders(town_.Path(u"folder.xml")));
  EXPECT_TRUE(CreateFromFile(town_.Path(u"folder.xml")).Find(message::kNotATemplateFile));
  // The file still holds the faulty template of the last case, yet the wrong feature dataset is
  // what must be reported.
  EXPECT_TRUE(CreateFromFile(town_.Path(u"roads.XML"), u"Nowhere").Find(message::kNotAFeatureDataset));
}

TEST_F(NetworkTools, AValueLeftOutIsToldOfAsMissing) {
  const std::pair<StringView, StringArray> cases[] = {
      {u"CreateNetworkDatasetFromTemplate", {u"network_dataset_template", u"output_feature_dataset"}},
      {u"BuildNetwork", {u"in_network_dataset"}},
      {u"UpgradeNetwork", {u"in_network_dataset"}},
      {u"DissolveNetwork", {u"in_network_dataset", u"out_workspace_location"}},
      {u"CreateTemplateFromNetworkDataset", {u"network_dataset", u"output_network_dataset_template"}},
  };
  for (const auto& [tool, missing] : cases) {
    const ToolRun run = town_.Run(tool, {});
    StringArray told;
    for (const ToolMessage& message : run.messages) {
      EXPECT_EQ(message.code, message::kValueRequired) << run;
      told.push_back(message.parameter_name);
    }
    // Comparing whole lists also checks that the messages follow the order of the parameters and
    // that none is repeated.
    EXPECT_EQ(told, missing) << run;
  }
}

TEST_F(NetworkTools, OverwritingReplacesANetworkButNotItsSources) {
  ASSERT_TRUE(Create().Succeeded());
  ASSERT_TRUE(Run(u"BuildNetwork").Succeeded());
  town_.MustRun(u"MakeRouteAnalysisLayer", {u"network_data_source=Transport/Roads", u"layer_name=Route"});
  // The stops go in before the network is replaced, and the Solve runs at the end rely on them
  // still being in the layer.
  town_.MustRun(u"AddLocations",
                {u"in_network_analysis_layer=Route", u"sub_layer=Stops", u"in_table=" + town_.Points({"A", "D"})});
  const NetworkDefinition old = Network()->Definition();
  const std::size_t datasets = town_.Sources().Contents().size();
  const StringView changed_cost = u"constant=\"0.5\"";

  // Without overwriting, nothing changes, and the message says what would replace it.
  const ToolRun refused = Create(u"constant=\"0.1\"", changed_cost);
  EXPECT_TRUE(refused.Find(message::kOutputExists)) << refused;
  EXPECT_THAT(Printed(refused), HasSubstr("--overwrite"));
  town_.options.overwrite = true;
  // Nor does a template that fails, even with overwriting, which then tells of no replacement.
  const ToolRun failed = Create(u"/ speed", u"/ [Speed]");
  EXPECT_FALSE(failed.Succeeded());
  EXPECT_FALSE(failed.Find(message::kOutputExists)) << failed;
  // A tool that removed the old network before the new template had proved good would lose the
  // built state here.
  EXPECT_EQ(Network()->State(), BuildState::Built);
  EXPECT_TRUE(Network()->Definition() == old);

  const ToolRun replaced = Create(u"constant=\"0.1\"", changed_cost);
  ASSERT_TRUE(replaced.Succeeded()) << replaced;
  // With overwriting on, the same message code that refused the first attempt accompanies a run
  // that succeeds.
  EXPECT_TRUE(replaced.Find(message::kOutputExists)) << "warned of";
  EXPECT_FALSE(Network()->Definition() == old);
  EXPECT_EQ(Network()->State(), BuildState::NeverBuilt);
  EXPECT_EQ(town_.Sources().Contents().size(), datasets) << "the network and its junctions, each once";
  EXPECT_EQ(ColumnText(*town_.OpenTable(town_.InWorkspace(u"Transport/Streets")), u"Name"), "AB,BC,BD");

  // The layer finds the new network, which wants a build, and solves once it has one.
  EXPECT_THAT(Printed(town_.Run(u"Solve", {u"in_network_analysis_layer=Route"})), HasSubstr("Run BuildNetwork"));
  ASSERT_TRUE(Run(u"BuildNetwork").Succeeded());
  EXPECT_TRUE(town_.Run(u"Solve", {u"in_network_analysis_layer=Route"}).Succeeded());
}

TEST_F(NetworkTools, BuildWarnsOfACostAttributeThatNoLayerCanNameFieldsAfter) {
  // Puts the attribute straight into the town's definition, because a template with a space in
  // such a name is refused. The change comes before Network(), which creates the dataset that the
  // build then finds.
  town_.Definition().attributes.push_back({u"Toll: cars"});
  town_.Network();
  const ToolRun built = Run(u"BuildNetwork");
  ASSERT_TRUE(built.Succeeded()) << built;
  ASSERT_TRUE(built.Find(message::kBadAttributeName)) << built;
  EXPECT_EQ(built.Find(message::kBadAttributeName)->severity, Severity::Warning);
  EXPECT_EQ(built.Find(message::kBadAttributeName)->inserts.at(0), u"Toll: cars");
}

TEST_F(NetworkTools, BuildPointsToItsListOfErrorsOnlyWhileThereAreAny) {
  // A null in Minutes is a flaw that the build lists and survives, unlike the zero further down,
  // which makes it fail.
  town_.BanTurn("ABD").Set("AB", u"Minutes", Variant::Null());
  ASSERT_TRUE(Create().Succeeded());
  const ToolRun flawed = Run(u"BuildNetwork");
  ASSERT_TRUE(flawed.Succeeded() && flawed.Find(message::kBuildErrorsListed)) << flawed;
  EXPECT_EQ(flawed.Find(message::kBuildErrorsListed)->inserts, StringArray{BuildErrorsPath(Network()->CatalogPath())});

  town_.Set("AB", u"Minutes", 0.0).Sources();
  const ToolRun failed = Run(u"BuildNetwork");
  EXPECT_FALSE(failed.Succeeded());
  EXPECT_THAT(Printed(failed), HasSubstr("feature 1, in line 1 of its script: division by zero"));
  // The network was built once before, so a failed build leaves it Stale and not NeverBuilt.
  EXPECT_EQ(Network()->State(), BuildState::Stale);

  town_.Set("AB", u"Minutes", 1.0).Sources();
  const ToolRun sound = Run(u"BuildNetwork");
  EXPECT_TRUE(sound.Succeeded() && !sound.Find(message::kBuildErrorsListed)) << sound;
}

/// Cancels as soon as the work shows any progress.
class CancelOnProgress final : public ComObject<ITrackCancel, IStepProgressor> {
 public:
  bool Continue() override { return !cancelled_; }
  void Cancel() override { cancelled_ = true; }
  ComPtr<IStepProgressor> Progressor() override { return this; }
  void SetMessage(StringView) override {}
  void SetRange(std::int64_t, std::int64_t) override {}
  // Position 0 is merely the start and does not cancel. The |= keeps the flag set even if a later
  // stage starts again from 0.
  void SetPosition(std::int64_t position) override { cancelled_ |= position > 0; }
  void Step(std::int64_t) override {}
  void Show() override {}
  void Hide() override {}

 private:
  bool cancelled_ = false;
};

TEST_F(NetworkTools, ABuildCanBeCancelledOrRefused) {
  ASSERT_TRUE(Create().Succeeded());
  // The temporary lives until the end of the whole statement, so the raw pointer stays valid while
  // the tool runs. Cancelling gives S_FALSE, which is a success code in COM, so the exact value is
  // compared.
  const ToolRun cancelled = Run(u"BuildNetwork", MakeObject<CancelOnProgress>().Get());
  EXPECT_EQ(cancelled.result, S_FALSE) << cancelled;
  EXPECT_EQ(Network()->State(), BuildState::NeverBuilt);

  EXPECT_TRUE(town_.Run(u"BuildNetwork", {u"in_network_dataset=Transport/Streets"}).Find(message::kNotANetworkDataset));
  // Overwriting is off, so the old Roads has to go before a template of the same name can be used.
  Must(Network()->Delete());
  ASSERT_TRUE(Create(u"\"Roads\"", u"\"Roads\" buildable=\"false\"").Succeeded());
  EXPECT_TRUE(Run(u"BuildNetwork").Find(message::kNetworkNotBuildable));
}

TEST_F(NetworkTools, OnlyAnUpgradedNetworkBuildsInsideAnEditSession) {
  ASSERT_TRUE(Create(u"\"Roads\"", u"\"Roads\" generation=\"2\"").Succeeded());
  EditSession edits;
  Must(edits.Start(town_.Sources()));
  // A network of generation 2 can be neither built nor upgraded while an edit session is open, so
  // the session has to end first.
  EXPECT_TRUE(Run(u"BuildNetwork").Find(message::kNotWhileEditing));
  EXPECT_TRUE(Run(u"UpgradeNetwork").Find(message::kNotWhileEditing));
  Must(edits.Discard());

  EXPECT_TRUE(Run(u"UpgradeNetwork").Succeeded());
  EXPECT_EQ(Network()->Definition().generation, kThirdSchemaGeneration);
  // Upgrading a network that is already at the third generation succeeds as well.
  EXPECT_TRUE(Run(u"UpgradeNetwork").Succeeded());

  Must(edits.Start(town_.Sources()));
  EXPECT_TRUE(Run(u"BuildNetwork").Succeeded());
  EXPECT_EQ(Network()->State(), BuildState::Built);
  Must(edits.Discard());
  // A build made inside the session belongs to its edits, so discarding them takes the network
  // back to its state before the build.
  EXPECT_EQ(Network()->State(), BuildState::NeverBuilt);

  Must(Network()->Delete());
  // Generation 4 lies above the third, which is the one the upgrade leads to, so the tool must
  // refuse it and not lower it.
  ASSERT_TRUE(Create(u"\"Roads\"", u"\"Roads\" generation=\"4\"").Succeeded());
  EXPECT_TRUE(Run(u"UpgradeNetwork").Find(message::kNetworkTooNewToUpgrade));
}

}  // namespace
}  // namespace trellion
