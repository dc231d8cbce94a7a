/*
 * Makes route analysis layers with the MakeRouteAnalysisLayer tool in a small town, then checks
 * what the layers keep and what their tables look like. The fixture supplies the town and the tool
 * call, and each test makes its own layers in it. From there a test takes one of two paths: it
 * opens tables by layer and sub-layer name, or it opens the layer's context and changes or reads
 * the settings of its agents and solver. GoogleTest builds a new fixture for each test, so layers
 * and edits made in one test never reach another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/api/catalog.h"
#include "tests/support/sample_tables.h"
#include "tests/support/stored_layer.h"

namespace trellion {
namespace {

class AnalysisLayers : public testing::Test {
 protected:
  // The tool gets its parameters as name=value texts, with the path of the town's network as its
  // data source. Calling this again with another name puts a second layer into the same workspace,
  // which the naming tests depend on.
  void MakeRoute(const String& name) {
    town_.MustRun(u"MakeRouteAnalysisLayer", {u"network_data_source=" + town_.NetworkPath(), u"layer_name=" + name});
  }

  Town town_{"A---B"};
};

TEST_F(AnalysisLayers, KeepTheirSettingsAndFindTheirNetworkInAMovedWorkspace) {
  MakeRoute(u"Trip");
  const auto utilities = town_.Utilities();
  ComPtr<IMapLayer> layer;
  Must(utilities->FindMapLayer(u"Trip", &layer));
  ComPtr<INetworkContext> context;
  Must(As<IAnalysisContext>(layer)->OpenContext(&context));
  // One setting is changed in each of the three places that a context holds them: the locator, the
  // directions agent and the solver. A part left out when saving would show up below as its
  // default.
  context->Locator().agents[0].query = u"Name <> ''";
  context->DirectionsAgent()->Settings().length_units = NetworkUnits::Feet;
  // The network spells these names Oneway and Strength, so the lookup has to ignore case. Its
  // result is dereferenced at once, so the town's network must declare this parameter.
  context->Solver()->Settings().FindAttributeParameter(u"oneway", u"strength")->value = 1.3;
  std::string bytes;
  Must(SaveToBytes(layer.Get(), &bytes));

  const String moved = town_.Path(u"moved.gdb");
  // The workspace is a folder, hence the recursive copy. The original stays where it was, so a
  // layer that still held its old path would open without error, and only the check of CatalogPath
  // tells the two apart.
  std::filesystem::copy(ToUtf8(town_.InWorkspace()), ToUtf8(moved), std::filesystem::copy_options::recursive);
  ComPtr<IWorkspace> workspace;
  Must(OpenDataset(moved, &workspace));
  ComPtr<IUnknown> loaded;
  Must(LoadFromBytes(bytes, &loaded));
  // Attaching to the copied workspace comes before opening the context, because the loaded layer
  // has to look for its network there.
  Must(As<IMapLayer>(loaded)->Attach(*workspace));
  Must(As<IAnalysisContext>(loaded)->OpenContext(&context));

  EXPECT_EQ(context->Network()->CatalogPath(), moved + u"/Transport/Roads");
  EXPECT_EQ(context->Locator().agents[0].query, u"Name <> ''");
  EXPECT_EQ(context->DirectionsAgent()->Settings().length_units, NetworkUnits::Feet);
  EXPECT_EQ(context->Solver()->Settings().CurrentTravelMode().parameter_values[0].value, 1.3);
  // Bytes cut off near the start, in the middle or just before the last byte must all be refused,
  // and not read as a layer with some of its settings missing.
  for (const std::size_t length : {std::size_t{20}, bytes.size() / 2, bytes.size() - 1})
    EXPECT_TRUE(FAILED(LoadFromBytes(bytes.substr(0, length), &loaded))) << length;
}

TEST_F(AnalysisLayers, WhoseNamesComeOutAlikeShareNoTables) {
  // "My trip" and "My-trip" differ in one character that a table name may not be able to keep, and
  // "Transport" is also the name of the dataset that holds the network's own streets.
  for (const String name : {u"My trip", u"My-trip", u"Transport"}) MakeRoute(name);
  const String first = town_.OpenTable(u"My trip/Stops")->CatalogPath();
  EXPECT_NE(town_.OpenTable(u"My-trip/Stops")->CatalogPath(), first);

  // Removing a layer deletes its tables, which is why the path in first names nothing afterwards.
  // Removing the layer called Transport must leave the streets in the dataset of that name alone.
  Must(town_.Utilities()->RemoveMapLayer(u"Transport"));
  Must(town_.Utilities()->RemoveMapLayer(u"My trip"));
  EXPECT_FALSE(DatasetTypeAt(first));
  EXPECT_TRUE(DatasetTypeAt(town_.InWorkspace(u"Transport/Streets")));
}

TEST_F(AnalysisLayers, WithTheLongestNamesInLettersOfSeveralBytesHaveTablesOfTheirOwn) {
  // All three names are 100 UTF-16 units long: each face takes a surrogate pair, so 50 of them
  // fill 100 units and 200 bytes of UTF-8. The first two names agree in their first 99 letters, so
  // a table name made by plain shortening would be the same for both.
  String faces;
  for (int i = 0; i < 50; ++i) faces += u"\U0001F600";
  const String accents(100, u'\u00E9');
  const StringArray names = {accents, accents.substr(0, 99) + u"e", faces};
  StringArray paths;
  for (const String& name : names) {
    MakeRoute(name);
    for (const StringView sub_layer : {u"Stops", u"PolylineBarriers", u"DirectionPoints"})
      paths.push_back(town_.OpenTable(Concat(name, u"/", sub_layer))->CatalogPath());
  }
  // Sorting puts equal paths side by side, so adjacent_find reaches the end only if the nine
  // paths, three tables for each of three layers, are all different.
  std::ranges::sort(paths);
  EXPECT_EQ(std::ranges::adjacent_find(paths), paths.end());
}

TEST_F(AnalysisLayers, GainTheFieldsThatNewSettingsCallForAndKeepThoseOfTheUser) {
  MakeRoute(u"Trip");
  Must(town_.OpenTable(u"Trip/Routes")->AddField({u"Driver", FieldType::Text}));
  const auto context = StoredContext(town_, u"Trip");
  const auto solver = context->Solver();
  // Straight lines carry no measures, so the stored Routes table has to lose its M values once the
  // settings are applied, as the last check expects.
  SettingsOf<RouteSettings>(*solver)->line_shape = LineShapeCode::Straight;

  TravelMode mode = *town_.Definition().FindTravelMode(u"Driving Distance");
  Must(solver->ApplyTravelMode(context.Get(), mode));
  // Oneway is a restriction and cannot serve as an impedance. The refused call must leave the
  // solver as the call before it did, with Meters as its impedance.
  mode.impedance = u"Oneway";
  EXPECT_TRUE(FAILED(solver->ApplyTravelMode(context.Get(), mode)));

  EXPECT_EQ(solver->Settings().impedance, u"Meters");
  const auto routes = As<IFeatureClass>(town_.OpenTable(u"Trip/Routes"));
  EXPECT_NE(routes->FindField(u"Total_Meters"), kNoField);
  EXPECT_NE(routes->FindField(u"Driver"), kNoField);
  EXPECT_FALSE(routes->ShapeFieldDef().geometry.has_m);
}

// A name mistyped would leave the parameter at its default, and a value of the wrong kind would be solved with.
TEST_F(AnalysisLayers, TakeOnlyTheParameterValuesThatTheNetworkDeclares) {
  MakeRoute(u"Trip");
  const auto context = StoredContext(town_, u"Trip");
  const auto solver = context->Solver();
  const TravelMode base = *town_.Definition().FindTravelMode(u"Driving Distance");
  // Each case pairs a parameter value with part of the expected error text, where an empty text
  // means that the value is accepted. A number may come as a double, an integer or text, and a
  // null is accepted too, while an array or a word that means nothing is refused.
  const std::pair<AttributeParameterValue, std::string_view> cases[] = {
      {{u"Oneway", u"Strength", 5.0}, ""},
      {{u"Oneway", u"Strength", 2}, ""},
      {{u"Oneway", u"Strength", String(u"PROHIBITED")}, ""},
      {{u"Oneway", u"Strength", String(u"0.5")}, ""},
      {{u"Oneway", u"Strength", Variant::Null()}, ""},
      {{u"Oneway", u"X", 1.0}, R"(the parameter "X" of "Oneway", which is not one of: Strength.)"},
      {{u"Nope", u"Strength", 1.0},
       R"("Nope", which is no attribute of the network with parameters. Those with )"
       R"(parameters are: Oneway.)"},
      {{u"Meters", u"Strength", 1.0}, R"("Meters", which is no attribute of the network with parameters.)"},
      {{u"Oneway", u"Strength", String(u"garbage")},
       R"(gives the parameter "Strength" of "Oneway" the value "garbage", which is not of its type.)"},
      {{u"Oneway", u"Strength", SafeArray{VT_R8, {1.0}}}, R"(the value given, which is not of its type.)"},
  };
  for (const auto& [entry, told] : cases) {
    // Starting again from the base mode keeps an entry refused in one case out of the next.
    TravelMode mode = base;
    mode.parameter_values = {entry};
    const HRESULT applied = solver->ApplyTravelMode(context.Get(), mode);
    if (told.empty()) {
      EXPECT_EQ(applied, S_OK) << ToUtf8(entry.attribute) << "/" << ToUtf8(entry.parameter);
      continue;
    }
    EXPECT_TRUE(FAILED(applied)) << told;
    EXPECT_THAT(ToUtf8(TakeErrorInfo(applied)), testing::HasSubstr(told));
    // A refused mode must not have been stored before its values were checked.
    EXPECT_NE(solver->Settings().travel_mode, mode);
  }
}

}  // namespace
}  // namespace trellion
