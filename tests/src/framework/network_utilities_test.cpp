/*
 * Checks the helpers that tools share for opening networks, building locator agents, converting
 * snap types, testing names and z values, and copying rows. Where a network is needed, a Town
 * drawn as A---B supplies it, and the test changes its definition or writes extra features before
 * it calls the helper. Results are judged by message codes, by lists of agents, or by the rows
 * that end up in a table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "host/api/catalog.h"
#include "host/api/data_elements.h"
#include "src/framework/network_value.h"
#include "src/framework/row_copy.h"
#include "src/framework/shared_checks.h"
#include "src/framework/source_locators.h"
#include "src/framework/utilities.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

using testing::ElementsAre;

// Keeps order and duplicates, so a comparison with an expected list also catches a message that
// was added twice.
std::vector<message::Code> Codes(const IGPMessages& messages) {
  std::vector<message::Code> codes;
  for (const GPMessage& message : messages.Messages()) codes.push_back(message.code);
  return codes;
}

TEST(NetworkValue, OpensANetworkOrSaysWhyNot) {
  Town town("A---B");
  ComPtr<IFeatureDataset> nowhere;
  ComPtr<ITable> lines;
  ComPtr<INetworkDataset> network;
  // The null is the missing spatial reference for which Nowhere/Lost is refused below.
  Must(town.Network().Workspace()->CreateFeatureDataset(u"Nowhere", nullptr, &nowhere));
  Must(nowhere->CreateTable(u"Lines", {ShapeField({GeometryType::Polyline})}, &lines));
  Must(CreateNetworkDataset(*nowhere, u"Lost", {.sources = {{u"Lines"}}}, &network));
  town.OpenSession();

  const std::pair<StringView, message::Code> cases[] = {{u"Transport/Roads", message::kNone},
                                                        {u"Transport/Streets", message::kNotANetworkDataset},
                                                        {u"Transport/Rails", message::kNotANetworkDataset},
                                                        {u"Nowhere/Lost", message::kUnknownSpatialReference},
                                                        {u"old.mdb/Roads", message::kUnsupportedDatabase}};
  for (const auto& [text, code] : cases) {
    ToolContext context;
    const GPParameters parameters{{.value = Create<IGPDataType>(clsid::kGPNetworkDatasetLayerType)->CreateValue(text)}};
    ComPtr<IDENetworkDataset> element;
    const auto marks = CreateMessages(1);
    // Decoding puts the exact reason on the parameter's own message, while the direct call further
    // down reports kCannotOpenNetwork whatever the reason was.
    EXPECT_EQ(SUCCEEDED(DecodeNetworkParameter(context, parameters, 0, *marks, &element)), code == message::kNone);
    EXPECT_EQ(marks->Message(0).code, code) << ToUtf8(text);

    const auto messages = CreateMessages();
    GetNetworkDatasetFromValue(context, parameters[0].value.Get(), messages.Get(), &network);
    EXPECT_EQ(network != nullptr, code == message::kNone);
    EXPECT_EQ(Codes(*messages), network ? std::vector<message::Code>() : std::vector{message::kCannotOpenNetwork});
  }
}

TEST(LocatorAgents, FollowTheSourcesAndTheirSubtypes) {
  Town town("A---B");
  town.Set("AB", u"Kind", 4);
  town.WriteFeatures({{PointShape(town.At("A"))}}, u"Gates");
  town.WriteFeatures({{PointShape(town.At("B"))}}, u"Hidden");
  std::vector<NetworkSource>& sources = town.Definition().sources;
  // The sources differ in what they allow: Streets has subtypes, Gates can be located on but is
  // not by default, and Hidden cannot be located on. Gates therefore gets an agent with
  // SnapType::None, and Hidden gets no agent.
  sources[0].subtype_field = u"Kind";
  sources[0].subtypes = {{4, u"Lane"}, {7, u"Highway"}};
  sources.push_back({.name = u"Gates", .type = SourceType::Junction, .default_locatable = false});
  sources.push_back({.name = u"Hidden", .type = SourceType::Junction, .locatable = false});
  const LocatorAgent gates{u"Gates", SnapType::None};
  const LocatorAgent junctions{u"Roads_Junctions", SnapType::None};

  ComPtr<IArray> agents;
  Must(CreateNetworkSourceLocators(&town.Network(), false, &agents));
  EXPECT_THAT(AgentsOf(agents.Get()), ElementsAre(LocatorAgent{u"Streets", SnapType::Shape}, gates, junctions));

  town.OpenSession();
  const auto utilities = MakeObject<GPTQUtilities>();
  const ComPtr<IDENetworkDataset> element = town.Network().Element();
  // With true, Streets is split into one agent per subtype. Subtype 7 gets one though the street
  // AB has Kind 4, because the subtypes come from the definition and not from the rows.
  Must(utilities->CreateLocatorFeatureAgents(element.Get(), true, &agents));
  EXPECT_THAT(AgentsOf(agents.Get()), ElementsAre(LocatorAgent{u"Streets", SnapType::Shape, 4},
                                                  LocatorAgent{u"Streets", SnapType::Shape, 7}, gates, junctions));

  element->SetDefinition({.type = NetworkType::Service});
  EXPECT_EQ(utilities->GetLocatableSources(element.Get(), &agents), E_NOTIMPL);
}

TEST(SnapTypes, ConvertToKeywordsAndBack) {
  const TestHost host;
  const auto utilities = MakeObject<GPTQUtilities>();
  SnapType type{};
  String keyword;
  EXPECT_EQ(utilities->SnapTypeFromKeyword(u"shape_end", &type), S_OK);
  EXPECT_EQ(type, SnapType{20});
  // type still holds 20 from the call before, so None afterwards shows that a failed conversion
  // resets it. Case is ignored in a keyword, but a space does not stand for the underscore.
  EXPECT_EQ(utilities->SnapTypeFromKeyword(u"SHAPE END", &type), E_FAIL);
  EXPECT_EQ(type, SnapType::None);
  EXPECT_EQ(utilities->SnapTypeFromKeyword(u"", &type), E_POINTER);
  EXPECT_EQ(utilities->KeywordFromSnapType(SnapType{24}, &keyword), S_OK);
  EXPECT_EQ(keyword, u"MIDDLE_END");
  EXPECT_EQ(utilities->KeywordFromSnapType(SnapType{6}, &keyword), E_FAIL);
}

TEST(SharedChecks, TellInvalidNames) {
  const std::pair<StringView, bool> cases[] = {
      {u"  ", true}, {u" 1st", true}, {u"A1 ", false}, {u"$a", false}, {u"a$", true}};
  // Spaces around a name are ignored, a digit may not come first, and $ may start a name but not
  // end it. So " 1st" is refused for its 1, while "A1 " passes.
  for (const auto& [name, invalid] : cases)
    EXPECT_EQ(IsInvalidName(name, u"0123456789", u"$ "), invalid) << ToUtf8(name);
}

TEST(SharedChecks, WarnWhereLocationsAndNetworkDisagreeAboutZ) {
  Town town("A---B");
  const ComPtr<IDENetworkDataset> network = town.Network().Element();
  struct Case {
    bool locations_have_z;
    ElevationModel model;
    std::vector<message::Code> warnings;
  };
  const Case cases[] = {
      {false, ElevationModel::Fields, {}},
      {true, ElevationModel::Fields, {message::kLocationZIgnored, message::kLocationsLackVerticalSystem}},
      {false, ElevationModel::ZCoordinates, {message::kLocationsLackZ, message::kNetworkLacksVerticalSystem}},
  };
  for (const auto& [has_z, model, warnings] : cases) {
    ComPtr<IFeatureClass> locations;
    Must(OpenDataset(town.WriteFeatures({{PointShape(town.At("A"), has_z)}}), &locations));
    network->SetDefinition({.elevation_model = model});
    const auto messages = CreateMessages();
    // A disagreement only warns, so the check has to succeed in each case. The codes are compared
    // in order: the message about z comes before the one about the vertical system.
    Must(CheckLocationGeometryAgainstNetwork(locations.Get(), network.Get(), &town.Network(), messages.Get()));
    EXPECT_EQ(Codes(*messages), warnings);
  }
}

TEST(RowCopy, TranslatesIdsAndRefusesOnesThatNameNoRow) {
  Town town("A---B");
  const Shape point = PointShape(town.At("A"));
  ComPtr<ITable> source, target;
  Must(OpenDataset(town.WriteFeatures({{point, {{u"StopOID", 7}, {u"Note", u"a"}}}, {point, {{u"Note", u"b"}}}}),
                   &source));
  Must(OpenDataset(town.WriteFeatures({{point, {{u"NOTE", u""}, {u"StopID", 0}}}}), &target));

  ObjectIdMap new_ids;
  const ObjectIdMap stops{{7, 70}};
  // Row 1 has StopOID 7, which stops turns into 70 and which lands in StopID, giving a70. Row 2
  // has no StopOID, so its StopID stays empty, giving b. The target already holds a row 1, so the
  // copies get the ids 2 and 3.
  Must(CopyRowsThroughBuffer(target.Get(), source.Get(), &new_ids, {&stops, u"StopOID"}));
  EXPECT_EQ(new_ids, (ObjectIdMap{{1, 2}, {2, 3}}));
  StringArray rows;
  Must(ForEachRow(*target, {}, [&](const IRow& row) {
    rows.push_back(row.Text(target->FindField(u"Note")) + row.Text(target->FindField(u"StopID")));
    return S_OK;
  }));
  EXPECT_THAT(rows, ElementsAre(u"0", u"a70", u"b"));
  // new_ids has only the keys 1 and 2, so StopOID 7 cannot be translated and the copy fails.
  EXPECT_EQ(CopyRowsThroughBuffer(target.Get(), source.Get(), nullptr, {&new_ids, u"StopOID"}), E_FAIL);
}

}  // namespace
}  // namespace trellion
