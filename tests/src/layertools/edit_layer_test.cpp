/*
 * Runs the tools that edit a stored route layer and checks what the layer holds or solves to
 * afterwards. The fixture makes the layer Trip on a small town, and the helpers run a tool on it
 * by name, so each run finds the layer as the run before left it. Results are read back from the
 * stored context and tables rather than from the tool's output. The last test drives the tool
 * object directly instead, to tell a validation from an execution.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "host/api/gp_function.h"
#include "tests/support/stored_layer.h"
#include "tests/support/town_analysis.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

constexpr StringView kAddField = u"AddFieldToAnalysisLayer";
constexpr StringView kUpdateParameter = u"UpdateAnalysisLayerAttributeParameter";

/// On a route layer from the older tool, which has no travel mode.
class EditLayer : public testing::Test {
 protected:
  // The parameters are put on the first attribute, Minutes, before the tool runs, so that the
  // layer is made from a network that already has them. A test that wants them on a layer must
  // keep to this order.
  EditLayer() {
    town_.OneWay("CB");
    town_.Definition().attributes.front().parameters = {
        {u"Lanes", ParameterUsage::General, VT_I4, 2},
        {u"Heights", ParameterUsage::General, VT_ARRAY | VT_R8},
    };
    town_.MustRun(u"MakeRouteLayer", {u"in_network_dataset=" + town_.NetworkPath(), u"out_network_analysis_layer=Trip",
                                      u"impedance_attribute=Minutes"});
  }

  ToolRun Run(StringView tool, StringArray arguments) {
    arguments.push_back(u"in_network_analysis_layer=Trip");
    return town_.Run(tool, arguments);
  }
  ToolRun Update(StringView attribute, StringView parameter, StringView value) {
    return Run(kUpdateParameter,
               {Concat(u"parameterized_attribute=", attribute), Concat(u"attribute_parameter_name=", parameter),
                Concat(u"attribute_parameter_value=", value)});
  }
  // Opens the stored layer again at each call, so a value taken before an edit can be compared
  // with one taken after it.
  std::vector<AttributeParameterValue> StoredValues() {
    return StoredContext(town_, u"Trip")->Solver()->Settings().attribute_parameters;
  }
  // Solves first, then reads the stored Routes table, one number for each route. A failed solve is
  // reported with EXPECT, since ASSERT can't be used in a function that returns a value.
  std::vector<double> SolvedMinutes() {
    EXPECT_TRUE(Run(u"Solve", {}).Succeeded());
    return NumbersOf(*town_.OpenTable(u"Trip/Routes"), u"Total_Minutes");
  }

  // From A to C the way through B takes 2 minutes but runs against the one-way street from C to B.
  // The detour through D and E takes 1 + 2 + 1 = 4.
  Town town_{R"(
      A---B---C
      |       |
      D-------E )"};
};

TEST_F(EditLayer, ANewUsageOfARestrictionChangesTheNextSolve) {
  ASSERT_TRUE(Run(u"AddLocations", {u"sub_layer=Stops", u"in_table=" + town_.Points({"A", "C"})}).Succeeded());
  EXPECT_EQ(SolvedMinutes(), std::vector{4.0});
  // The usage weighs the street that is driven the wrong way, while Total_Minutes stays
  // unweighted. With 3.5 the short way weighs 1 + 3.5 = 4.5, more than the detour's 4, so 4.0 is
  // expected; with 2.5 it weighs 3.5 and wins with 2.0. The passes share one layer, so their order
  // counts.
  for (const auto& [usage, minutes] : {std::pair(u"avoid_low", 2.0), std::pair(u"3.5", 4.0), std::pair(u"2.5", 2.0),
                                       std::pair(u"#", 2.0), std::pair(u"", 4.0)}) {
    const ToolRun run = Update(u"oneway", u"Strength", usage);
    EXPECT_TRUE(run.Succeeded() && run.messages.empty()) << run;
    EXPECT_EQ(SolvedMinutes(), std::vector{minutes}) << ToUtf8(usage);
  }
}

TEST_F(EditLayer, ALayerOutlastsItsNetworkAndFollowsOneThatIsDefinedAnew) {
  const String stops = town_.Points({"A", "C"});
  // The definition and the name are copied while the network still exists, because it is made
  // again from them after the deletion.
  NetworkDefinition definition = town_.Definition();
  const String name = town_.Network().Name();
  Must(town_.Network().Delete());
  EXPECT_THAT(testing::PrintToString(Run(u"Solve", {})), testing::HasSubstr("The network of the layer Trip"));

  definition.attributes.front().parameters.push_back({u"Axles", ParameterUsage::General, VT_I4, 2});
  definition.attributes.push_back({u"Toll"});
  ComPtr<INetworkDataset> network;
  Must(CreateNetworkDataset(town_.Sources(), name, definition, &network));
  // The new network has to be built before the layer can be solved on it.
  town_.MustRun(u"BuildNetwork", {u"in_network_dataset=" + network->CatalogPath()});
  // The two runs are made in the order written, as the elements of a braced list are. Both rely on
  // things the layer did not have when it was made: the parameter Axles and the attribute Toll.
  for (const ToolRun& run :
       {Update(u"Minutes", u"Axles", u"3"), Run(u"AddLocations", {u"sub_layer=Stops", u"in_table=" + stops})})
    EXPECT_TRUE(run.Succeeded()) << run;
  EXPECT_EQ(SolvedMinutes(), std::vector{4.0});
  EXPECT_NE(town_.OpenTable(u"Trip/Stops")->FindField(u"Attr_Toll"), kNoField);
}

TEST_F(EditLayer, AValueIsConvertedAndChangesOneParameterOnly) {
  std::vector<AttributeParameterValue> expected = StoredValues();
  // Index 1 is Heights, the second parameter given to Minutes in the fixture. Comparing the whole
  // list shows that its neighbours kept their values.
  expected[1].value = SafeArray{VT_R8, {3.5, 4.0}};
  EXPECT_TRUE(Update(u"Minutes", u"Heights", u"3.5, 4").Succeeded());
  EXPECT_TRUE(StoredValues() == expected);
}

TEST_F(EditLayer, ABadParameterOrValueChangesNothing) {
  const std::vector<AttributeParameterValue> before = StoredValues();
  const struct {
    StringView attribute, parameter, value;
    message::Code code;
    StringArray inserts;
  } cases[] = {
      {u"Oneway", u"Strength", u"AVOID", message::kValueNotOfType, {u"AVOID", u"Double"}},
      {u"Minutes", u"Lanes", u"two", message::kValueNotOfType, {u"two", u"Integer"}},
      {u"Minutes", u"Heights", u"1,x", message::kValueNotOfType, {u"1,x", u"Double[]"}},
      // A mistyped name is the one error: the value, which is the user's, is not blamed as well.
      {u"Minuets", u"Lanes", u"3", message::kNotInDomain, {u"Minuets", u"Minutes, Oneway"}},
      {u"Minutes", u"Strength", u"3", message::kNotInDomain, {u"Strength", u"Lanes, Heights"}},
  };
  for (const auto& [attribute, parameter, value, code, inserts] : cases) {
    const ToolRun run = Update(attribute, parameter, value);
    ASSERT_TRUE(!run.Succeeded() && run.Find(code)) << run;
    EXPECT_EQ(run.Find(code)->inserts, inserts);
    // Counts errors alone, so that other messages may come along without failing the test.
    EXPECT_EQ(std::ranges::count_if(run.messages, &ToolMessage::IsError), 1) << run;
  }
  EXPECT_TRUE(StoredValues() == before);
}

TEST_F(EditLayer, AnAddedFieldIsLoadedByItsName) {
  // No sub_layer is given, and the field lands in Stops. The type "String" is stored as
  // FieldType::Text.
  const ToolRun run =
      Run(kAddField, {u"field_name=Phone", u"field_type=String", u"field_length=12", u"field_alias=Call"});
  ASSERT_TRUE(run.Succeeded()) << run;
  const FieldDefs fields = town_.OpenTable(u"Trip/Stops")->Fields();
  EXPECT_TRUE(fields[fields.Count() - 1] == (FieldDef{u"Phone", FieldType::Text, 12, u"Call"}));

  // The input's column is matched to the new field by name alone, with no mapping passed to the
  // tool.
  const String points = town_.WriteFeatures({{PointShape(town_.At("A")), {{u"Phone", u"555"}}}});
  ASSERT_TRUE(Run(u"AddLocations", {u"sub_layer=Stops", u"in_table=" + points}).Succeeded());
  EXPECT_TRUE(ColumnOf(*town_.OpenTable(u"Trip/Stops"), u"Phone") == std::vector<Variant>{u"555"});
}

TEST_F(EditLayer, AFieldThatCannotBeAddedLeavesTheClassAlone) {
  const FieldDefs before = town_.OpenTable(u"Trip/Stops")->Fields();
  const struct {
    StringArray arguments;
    message::Code code;
  } cases[] = {
      {{u"field_name=N"}, message::kFieldPrecisionMissing},
      {{u"field_name=N", u"field_type=FLOAT", u"field_precision=5"}, message::kFieldScaleMissing},
      {{u"field_name=N", u"field_type=TXET"}, message::kValueChanged},
      {{u"field_name=N", u"field_type=TEXT"}, message::kFieldLengthMissing},
      {{u"field_name=N", u"field_type=TEXT", u"field_length=-1"}, message::kMustBe},
      {{u"field_name=N", u"field_precision=-3"}, message::kMustBe},
      {{u"field_name=N", u"field_type=DOUBLE", u"field_precision=5", u"field_scale=-1"}, message::kMustBe},
      {{u"field_name=N", u"field_type=DATE", u"sub_layer=Stoops"}, message::kNotInDomain},
      {{u"field_name=a; DROP", u"field_type=DATE"}, message::kCannotAddField},
      {{u"field_name=NAME", u"field_type=DATE"}, message::kFieldExists},
  };
  for (const auto& [arguments, code] : cases) {
    const ToolRun run = Run(kAddField, arguments);
    EXPECT_TRUE(run.Find(code)) << run;
    // A field that exists already, here Name in another case, is told but does not fail the run.
    // The other cases do fail, including the mistyped TXET, whose message is that the value was
    // changed.
    EXPECT_EQ(run.Succeeded(), code == message::kFieldExists) << run;
  }
  EXPECT_TRUE(town_.OpenTable(u"Trip/Stops")->Fields() == before);
}

TEST_F(EditLayer, AFieldIsOnlyPreviewedUntilARunThatIsNotCancelled) {
  IGPEnvironmentManager& environment = town_.OpenSession().Environment();
  const auto tool = Create<IGPFunction2>(clsid::kGPTQAddFieldToAnalysisLayer);
  GPParameters parameters;
  Must(tool->get_ParameterList(&parameters));
  parameters[0].SetText(u"Trip");
  parameters[2].SetText(u"Due");
  parameters[3].SetText(u"DATE");
  // Validation describes the coming field in the output parameter's layer, the last one in the
  // list, and leaves the stored table for Execute to change.
  Must(tool->Validate(parameters, true, environment, *CreateMessages()));
  const auto stops = As<IGPCompositeLayer>(parameters.back().value)->Children().at(0);
  EXPECT_NE(As<IDETable>(stops->Element())->Fields().Find(u"Due"), kNoField);

  const ComPtr<ITrackCancel> cancel = MakeCancelTracker();
  // Cancelled before Execute starts, so S_FALSE must come back with the table untouched.
  cancel->Cancel();
  EXPECT_EQ(tool->Execute(parameters, cancel.Get(), environment, *CreateMessages()), S_FALSE);
  EXPECT_EQ(town_.OpenTable(u"Trip/Stops")->FindField(u"Due"), kNoField);
}

}  // namespace
}  // namespace trellion
