/*
 * Builds small networks from lines written into a test town and checks the result from the
 * outside: which edges meet, what the attributes give, how turns resolve, what the error list says
 * and what a build that fails or is cancelled leaves behind. Source tables have to be written
 * before a network is created on them, and changes to them take effect with the next build. Most
 * expectations are compact texts or lists, in which edges are numbered from 1 in the order of
 * their features and each has two arcs, along it and against it. A helper call that fails throws,
 * which ends the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/api/catalog.h"
#include "host/api/turn_description.h"
#include "host/network/built_network.h"
#include "platform/object.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Gives seven streets and six junctions. The streets are numbered line by line, so BE is feature
// 4, after AB, BC and AD.
constexpr std::string_view kSquare = R"(
    A---B---C
    |   |   |
    D---E---F )";

ComPtr<INetworkQuery> QueryOf(INetworkDataset& network) {
  ComPtr<INetworkQuery> query;
  Must(network.OpenQuery(&query));
  return query;
}

// Throws for a network that was never built, unlike a query, which opens and finds no edges.
std::shared_ptr<const BuiltNetwork> Built(INetworkDataset& network) {
  std::shared_ptr<const BuiltNetwork> built;
  Must(BuiltNetwork::Open(network, &built));
  return built;
}

// Values come in pairs, along an edge and then against it, in the order of the edges. The
// parameters are applied as the values are read, so one build serves many calls.
std::vector<double> ArcValues(INetworkDataset& network, StringView attribute,
                              const std::vector<AttributeParameterValue>& parameters = {}) {
  AttributeColumns columns;
  Must(Built(network)->Values(attribute, parameters, &columns));
  std::vector<double> values;
  while (values.size() < Built(network)->Graph().ArcCount())
    values.push_back(columns.values.Of(engine::Arc(values.size())));
  return values;
}

std::string BuildErrors(const INetworkDataset& network) {
  std::string errors;
  Must(ReadFile(BuildErrorsPath(network.CatalogPath()), &errors));
  return errors;
}

/// The edges as pairs of junctions, which are lettered in order of first appearance: capitals for junction features.
std::string Topology(INetworkDataset& network) {
  // The number of letters given so far picks the next one in either case, so no letter stands for
  // two junctions. "aB Bc" means two edges that meet at a junction feature, with junctions that
  // the build made itself at the outer ends.
  const ComPtr<INetworkQuery> query = QueryOf(network);
  std::map<ElementId, char> letters;
  std::string text;
  for (ElementId id = 1; id <= query->ElementCount(ElementType::Edge); ++id) {
    EdgeElement edge;
    Must(query->QueryEdge(id, EdgeDirection::Along, &edge));
    if (id > 1) text += ' ';
    for (const ElementId end : {edge.from_junction, edge.to_junction}) {
      JunctionElement junction;
      Must(query->QueryJunction(end, &junction));
      const char first = junction.source_id == network.Definition().SystemJunctionSource()->id ? 'a' : 'A';
      // A junction seen before keeps its first letter, as emplacing does nothing for a key that is
      // there.
      text += letters.emplace(end, first + letters.size()).first->second;
    }
  }
  return text;
}

// Creates the network and builds it at once, so the tables that `sources` names must already hold
// their features.
ComPtr<INetworkDataset> BuildFrom(Town& town, const std::string& sources, const std::string& attributes = {},
                                  const std::string& settings = {}) {
  ComPtr<INetworkDataset> network;
  const std::string xml = "<NetworkDataset name='N' " + settings + "><Sources>" + sources + "</Sources><Attributes>" +
                          attributes + "</Attributes></NetworkDataset>";
  Must(CreateNetworkDataset(town.Sources(), u"N", DefinitionFrom(xml), &network));
  Must(network->Build(nullptr));
  return network;
}

Town::Feature Line(std::vector<Coordinate> points, Town::Values values = {}) {
  return {LineShape(std::move(points), true), std::move(values)};
}

TEST(Connectivity, FollowsThePoliciesOfItsSources) {
  // A main road with a vertex halfway, and a side street that ends there.
  const Town::Feature road = Line({{0, 0}, {10, 0}, {20, 0}}, {{u"F", 0}, {u"T", 0}, {u"Kind", 1}});
  // Ends at (10, 10) on level 0 whatever the arguments are, so side streets in one case meet there
  // even where their starts stay apart. `level` is the elevation of the start alone.
  const auto side = [](Variant level, double x = 10, double z = 0) {
    return Line({{x, 0, z}, {10, 10}}, {{u"F", level}, {u"T", 0}});
  };
  const Variant null = Variant::Null();
  const std::string ends = "<EdgeSource name='Lines'/>";
  const std::string vertices = "<EdgeSource name='Lines' connectivity='AnyVertex'/>";
  // The fields give a level to the two ends of a line only. A vertex between them has none, which
  // is why in "null meets none" the street with a null level joins the middle of the road and the
  // one on level 0 does not.
  const std::string levels = "<EdgeSource name='Lines' fromElevationField='F' toElevationField='T'";
  const std::string honor = "<JunctionSource name='Points'/>";
  // Left open so that cases can add an elevation field. An overriding junction splits the road
  // even under the end point policy, and without a level of its own it joins streets of any level.
  const std::string override = "<JunctionSource name='Points' connectivity='Override'";
  // Each part becomes an edge, and its ends count as end points: the second part starts at x = 10,
  // where the side street can join it.
  Shape two_parts = LineShape({{0, 0}, {5, 0}}, true);
  two_parts.AddPart(std::vector<Coordinate>{{10, 0}, {20, 0}});

  struct Case {
    const char* what;
    std::string sources;
    std::vector<Town::Feature> lines;
    const char* topology;
    std::string settings = {};
  };
  // The expected texts follow the order of the features. Under "within a millimetre", 20.0009 is
  // 0.9 mm from the road's end and joins it at b, while -0.002 is 2 mm from the start and gets a
  // junction d. A vertex that nothing else meets does not split its line, so under "Z" the road
  // stays one edge "ab". A line without length is still an edge if its ends are on different
  // levels, as "a lift" shows.
  const Case cases[] = {
      {"end points only", ends, {road, side(0)}, "ab cd"},
      {"any vertex", vertices, {road, side(0)}, "ab bc bd"},
      {"within a millimetre", ends, {road, side(0, 20.0009), side(0, -0.002)}, "ab bc dc"},
      {"a subtype's own policy",
       "<EdgeSource name='Lines' connectivity='AnyVertex' subtypeField='Kind'>"
       "<Subtype code='1' name='Bridge' connectivity='EndPoint'/></EdgeSource>",
       {road, side(0)},
       "ab cd"},
      {"elevations", levels + "/>", {road, side(0, 20), side(1, 20), side(null, 20)}, "ab bc dc ec"},
      {"null meets none", levels + " connectivity='AnyVertex'/>", {road, side(null), side(0)}, "ab bc bd ed"},
      {"Z", vertices, {road, side(0, 10, 5), side(0, 20)}, "ab cd bd", "elevation='ZCoordinates'"},
      {"a junction feature that honors", ends + honor, {road, side(0)}, "ab Cd"},
      {"it splits where any vertex will do", vertices + honor, {road}, "aB Bc"},
      {"one that overrides", levels + "/>" + override + "/>", {road, side(0), side(1)}, "aB Bc Bd Bd"},
      {"one that overrides on its level",
       levels + "/>" + override + " elevationField='E'/>",
       {road, side(0), side(1)},
       "aB Bc de Be"},
      {"groups stay apart", ends + "<EdgeSource name='Rails' group='2'/>" + honor, {side(0)}, "Ab cd"},
      {"unless a junction joins them",
       ends + "<EdgeSource name='Rails' group='2'/><JunctionSource name='Points' groups='1;2'/>",
       {side(0)},
       "Ab Ac"},
      {"a line that meets itself", vertices, {Line({{0, 0}, {5, 0}, {5, 0}, {9, 0}, {9, 9}, {5, 0}})}, "ab bb"},
      {"repeated vertices", vertices, {Line({{0, 0}, {0, 0}, {5, 0}, {5, 0}, {9, 0}, {9, 0}})}, "ab"},
      {"parts", ends, {{two_parts}, side(0)}, "ab cd ce"},
      {"a lift", levels + "/>", {road, Line({{0, 0}, {0, 0}}, {{u"F", 0}, {u"T", 1}})}, "ab ac"},
  };
  for (const Case& test : cases) {
    // A new town for each case. The three tables are always written, but only those that the case
    // names as sources take part in its network.
    Town town("");
    town.WriteFeatures(test.lines, u"Lines");
    town.WriteFeatures({side(0)}, u"Rails");
    // Lies on the road's middle vertex. Its level of 1 matters only to the case that names the
    // field E.
    town.WriteFeatures({{PointShape({10, 0}), {{u"E", 1}}}}, u"Points");
    EXPECT_EQ(Topology(*BuildFrom(town, test.sources, {}, test.settings)), test.topology) << test.what;
  }
}

TEST(Connectivity, JoinsNearEndsWhereverTheyFall) {
  std::vector<Town::Feature> chain;
  // Each line starts about 0.85 mm from the end of the one before, within the tolerance. The
  // uneven steps make the joints fall differently against any grid used to find neighbours, so a
  // pair parted by a cell border would show as more than 2001 junctions.
  for (int i = 0; i < 2000; ++i)
    chain.push_back(Line({{i * 1.0013 + 0.0006, i * 0.7001 - 0.0006}, {(i + 1) * 1.0013, (i + 1) * 0.7001}}));
  Town town("");
  town.WriteFeatures(chain, u"Lines");
  EXPECT_EQ(QueryOf(*BuildFrom(town, "<EdgeSource name='Lines'/>"))->ElementCount(ElementType::Junction), 2001);
}

TEST(Connectivity, MeasuresOnTheGroundInGeographicCoordinates) {
  Town town("");
  ComPtr<ISpatialReference> degrees;
  ComPtr<IFeatureDataset> home;
  ComPtr<ITable> lines;
  Must(SpatialReferenceFromId(kWgs84, &degrees));
  Must(town.Sources().Workspace()->CreateFeatureDataset(u"Globe", degrees.Get(), &home));
  Must(home->CreateTable(u"Lines", {ShapeField({GeometryType::Polyline})}, &lines));

  // At 60 degrees north the two legs of the first line are equally long. The last line starts a metre off its end.
  const Shape shapes[] = {LineShape({{0, 60}, {0.002, 60}, {0.002, 60.001}}), LineShape({{0.002, 60}, {0.003, 60}}),
                          LineShape({{0.002, 60.00101}, {0.002, 60.002}})};
  ComPtr<IInsertCursor> cursor;
  const ComPtr<IRowBuffer> row = lines->CreateRowBuffer();
  Must(lines->OpenInsertCursor(&cursor));
  for (const Shape& shape : shapes) {
    Must(row->SetShape(shape));
    Must(cursor->Insert(*row));
  }
  // The rows have to be in the table before the build reads it.
  Must(cursor->Flush());

  ComPtr<INetworkDataset> network;
  Must(CreateNetworkDataset(
      *home, u"N", {.sources = {{.name = u"Lines", .edge_connectivity = EdgeConnectivity::AnyVertex}}}, &network));
  Must(network->Build(nullptr));
  // The last line starts 0.00001 degrees off, about 1.1 metres. Taken as plain numbers that is far
  // below a tolerance of 0.001, and the line would join at c instead of starting at e.
  EXPECT_EQ(Topology(*network), "ab bc bd ef");
  // On the ground the vertex halves the line. Measured in degrees, the legs of 0.002 and 0.001
  // would put it at two thirds.
  EXPECT_NEAR(Built(*network)->Graph().EdgeAt(engine::EdgeId{0}).to_position, 0.5, 1e-6);
}

class SplitRoad : public testing::Test {
 protected:
  // A road of length 40 that other lines split at 10 and 30, with lines joining at both its ends.
  // The remaining features are there for their defects: feature 2 has a negative cost, feature 3
  // none, feature 6 no length and feature 7 no shape.
  SplitRoad() {
    town_.WriteFeatures({Line({{0, 0}, {10, 0}, {30, 0}, {40, 0}}, {{u"Cost", 8}}),
                         Line({{10, 0}, {10, 9}}, {{u"Cost", -2}}),
                         Line({{30, 9}, {30, 0}}),
                         Line({{40, 0}, {50, 0}, {50, 9}, {40, 0}}, {{u"Cost", 1}}),
                         Line({{-9, 0}, {0, 0}}, {{u"Cost", 1}}),
                         Line({{7, 7}, {7, 7}}, {{u"Cost", 1}}),
                         {}},
                        u"Lines");
    // The label is read from the field against the lines only; along them its default of 7
    // applies.
    network_ = BuildFrom(town_, "<EdgeSource name='Lines' connectivity='AnyVertex'/><TurnSource name='Turns'/>", R"(
        <Attribute name='Cost' usage='Cost'><Evaluator source='Lines' expression='[Cost]'/></Attribute>
        <Attribute name='Label' usage='Descriptor' dataType='Integer' edgeDefault='7'>
          <Evaluator source='Lines' direction='ToFrom' expression='[Cost]'/>
        </Attribute>)");
  }

  Town town_{""};
  ComPtr<INetworkDataset> network_;
};

TEST_F(SplitRoad, SharesCostsByLengthAndListsWhatItCannotUse) {
  // The road's cost of 8 is shared by length: 10 of 40 gives 2, 20 gives 4 and 10 gives 2. The
  // negative cost is kept as it is, and the missing one becomes -1 and is listed as an error.
  // Features 6 and 7 give no edges, so there are 14 values for seven edges.
  EXPECT_THAT(ArcValues(*network_, u"Cost"), ElementsAre(2, 2, 4, 4, 2, 2, -2, -2, -1, -1, 1, 1, 1, 1));
  const std::string errors = BuildErrors(*network_);
  EXPECT_EQ(errors.substr(0, errors.find('\n')), ToUtf8(AbsolutePath(network_->CatalogPath())));
  EXPECT_NE(BuildErrorsPath(network_->CatalogPath()), BuildErrorsPath(town_.Path(u"other.gdb/Transport/N")))
      << "A network of the same name in another workspace has a list of its own.";
  EXPECT_EQ(BuildErrors(*network_).find("feature 1"), std::string::npos);
  for (const char* line : {"Lines, feature 3: The cost Cost is null", "feature 6: The line has no length",
                           "feature 7: The shape is empty"}) {
    EXPECT_THAT(BuildErrors(*network_), HasSubstr(line));
  }
}

TEST(Build, OfLinesThatAreAllEmptyOrOfNoLengthFailsAndSaysWhy) {
  Town town{""};
  town.WriteFeatures({Line({{7, 7}, {7, 7}}), {}}, u"Lines");
  ComPtr<INetworkDataset> network;
  Must(CreateNetworkDataset(town.Sources(), u"N", {.sources = {{.name = u"Lines"}}}, &network));
  const HRESULT built = network->Build(nullptr);
  EXPECT_TRUE(FAILED(built));
  EXPECT_THAT(ToUtf8(DescribeFailure(built)), HasSubstr("has no usable edges"));
  // The failed build leaves the state as it was but still writes its error list, which is where
  // the user finds the features at fault.
  EXPECT_EQ(network->State(), BuildState::NeverBuilt);
  EXPECT_THAT(BuildErrors(*network), HasSubstr("feature 1: The line has no length"));
}

TEST_F(SplitRoad, AnswersElementQueries) {
  const ComPtr<INetworkQuery> query = QueryOf(*network_);
  const std::int32_t lines = network_->Definition().FindSource(u"Lines")->id;
  EdgeElement last;
  // Position 1.0 of feature 1 is on its last piece, edge 3. Turned against the line, it runs from
  // 1.0 to 30 / 40 = 0.75 and ends where side street 3 joins.
  Must(query->FindEdge(lines, 1, 1.0, &last));
  Must(query->QueryEdge(last.id, EdgeDirection::Against, &last));
  EXPECT_EQ(std::pair(last.from_position, last.to_position), std::pair(1.0, 0.75));

  std::vector<EdgeElement> onward;
  // Passing the edge arrived on leaves it out of the answer: the middle piece of the road and the
  // side street remain.
  Must(query->QueryAdjacentEdges(last.to_junction, &last, &onward));
  std::map<ObjectId, Variant> labels;
  for (const EdgeElement& edge : onward) {
    EXPECT_EQ(edge.from_junction, last.to_junction);
    Must(query->AttributeValue(edge, network_->Definition().AttributeId(u"Label"), &labels[edge.object_id]));
  }
  EXPECT_EQ(onward.size(), 2U);
  // Both are travelled against their lines. The road's label is the full 8, as a descriptor is not
  // shared by length the way a cost is, and a null field stays null instead of taking the default.
  EXPECT_EQ(labels, (std::map<ObjectId, Variant>{{1, 8}, {3, Variant::Null()}}));
  // Edge IDs run from 1 to 7, so these two lie just outside either end.
  EXPECT_EQ(query->QueryEdge(0, EdgeDirection::Along, &last), E_INVALIDARG);
  EXPECT_EQ(query->QueryEdge(8, EdgeDirection::Along, &last), E_INVALIDARG);
}

TEST_F(SplitRoad, ResolvesTurnsByTheirEdgeFields) {
  // The edges: 1 to 3 of the road, 4 and 5 the side streets, 6 the loop, 7 the approach. "-" is against an edge.
  const std::int32_t lines = network_->Definition().FindSource(u"Lines")->class_id;
  // The flag tells whether the first edge is left at its end. A position picks a piece of a split
  // line, but the turn has to connect: "+3-6" names the road at 0.5, which is edge 2, and gets
  // edge 3, the piece that touches the loop. A line passed through gives its pieces in order, as
  // in "+7+1+2+3+6". On the loop both ends touch the road, so the position decides: 0.9 enters
  // from the end, 0.1 from the start. A class ID of 0 ends the list.
  const std::pair<TurnEdges, std::string> cases[] = {
      {{true, {{lines, 1, 0.1}, {lines, 2, 0.5}}}, "+1+4"},
      {{false, {{lines, 1, 0.5}, {lines, 2, 0.5}}}, "-2+4"},
      {{false, {{lines, 2, 0.5}, {lines, 1, 0.1}}}, "-4-1"},
      {{false, {{lines, 2, 0.5}, {lines, 1, 0.5}, {lines, 3, 0.5}}}, "-4+2-5"},
      {{true, {{lines, 2, 0.5}, {lines, 2, 0.5}}}, "+4-4"},
      {{true, {{lines, 1, 0.5}, {lines, 4, 0.9}}}, "+3-6"},
      {{true, {{lines, 5, 0.5}, {lines, 1, 0.5}, {lines, 4, 0.1}}}, "+7+1+2+3+6"},
      {{true, {{lines, 2, 0.5}, {lines, 1, 0.5}}}, "Edge 1 does not lead to edge 2"},
      {{true, {{lines, 1, 0.5}, {lines, 99, 0.5}}}, "object ID 99) is not in the network"},
      {{true, {{lines, 1, 0.5}, {0, 2, 0.5}, {lines, 2, 0.5}}}, "Fewer than two edges"},
  };
  ComPtr<IFeatureClass> turns;
  Must(network_->OpenSource(u"Turns", &turns));
  for (const auto& [turn, expected] : cases) {
    ComPtr<IInsertCursor> cursor;
    const ComPtr<IRowBuffer> row = turns->CreateRowBuffer();
    Must(TurnDescription(turns->Fields()).Write(turn, *row));
    // Leaves one turn in the table for each build, so the query below can ask for turn 1.
    Must(turns->Truncate());
    Must(turns->OpenInsertCursor(&cursor));
    Must(cursor->Insert(*row));
    Must(cursor->Flush());
    Must(network_->Build(nullptr));

    TurnElement element;
    // A turn that cannot be resolved does not fail the build. It is missing from the network and
    // stands in the error list, so `expected` is then part of a message instead of a list of
    // edges.
    if (FAILED(QueryOf(*network_)->QueryTurn(1, &element))) {
      EXPECT_THAT(BuildErrors(*network_), HasSubstr(expected));
      continue;
    }
    std::string edges;
    for (const EdgeElement& edge : element.edges) {
      edges += (edge.direction == EdgeDirection::Along ? "+" : "-") + std::to_string(edge.id);
    }
    EXPECT_EQ(edges, expected);
  }
}

TEST(Attributes, ParametersTakeEffectWithoutABuild) {
  Town town("A---B---C");
  // Only AB has a height, so BC cannot fall under the restriction.
  town.Set("AB", u"Height", 3.5);
  const ComPtr<INetworkDataset> network = BuildFrom(town, "<EdgeSource name='Streets'/>", R"(
      <Attribute name='Meters' usage='Cost'><Evaluator source='Streets' expression='[Meters]'/></Attribute>
      <Attribute name='Height' usage='Descriptor'><Evaluator source='Streets' expression='[Height]'/></Attribute>
      <Attribute name='Walk' usage='Cost'>
        <Parameter name='Speed' default='50'/>
        <Evaluator source='Streets' attribute='Meters' operator='DividedBy' parameter='Speed'/>
        <Evaluator source='Streets' direction='ToFrom' constant='9'/>
      </Attribute>
      <Attribute name='Low' usage='Restriction'>
        <Parameter name='Vehicle'/>
        <Parameter name='Usage' usage='Restriction' default='AVOID_HIGH'/>
        <Evaluator source='Streets' attribute='Height' operator='LessThan' parameter='Vehicle'/>
      </Attribute>)");

  // Each street has 100 metres: 100 / 50 = 2 along it, and the constant 9 against it.
  EXPECT_THAT(ArcValues(*network, u"Walk"), ElementsAre(2, 9, 2, 9));
  // Names are matched without regard to case. The new speed gives 100 / 25 = 4 without another
  // build, and a speed of 0 makes reading the values throw.
  EXPECT_THAT(ArcValues(*network, u"Walk", {{u"walk", u"speed", 25}}), ElementsAre(4, 9, 4, 9));
  EXPECT_THROW(ArcValues(*network, u"Walk", {{u"Walk", u"Speed", 0}}), std::exception);
  // Without a vehicle height there is nothing to compare with, so no street is restricted. At 4.0,
  // AB with its 3.5 is.
  EXPECT_THAT(ArcValues(*network, u"Low"), ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(ArcValues(*network, u"Low", {{u"Low", u"Vehicle", 4.0}}), ElementsAre(1, 1, 0, 0));

  const NetworkAttribute& low = *network->Definition().FindAttribute(u"Low");
  EXPECT_EQ(RestrictionUsage(low, {}), 5);
  EXPECT_EQ(RestrictionUsage(low, {{{u"Low", u"Usage", u"PROHIBITED"}}}), kProhibited);
}

/// Gives the length of a street's name.
class NameLength final : public ComObject<INetworkEvaluator, INetworkEvaluatorSetup, INetworkFieldEvaluator> {
 public:
  HRESULT get_Name(String* name) override { return Return(name, u"Name length"); }
  HRESULT SupportsSource(const NetworkSource*, const NetworkAttribute*, bool* yes) override {
    return Return(yes, true);
  }
  HRESULT Initialize(INetworkDataset*, const NetworkSource*, const NetworkAttribute*) override { return S_OK; }
  HRESULT QueryValue(IRow* row, Variant* value) override {
    return Return(value, static_cast<std::int32_t>(row->Text(row->Fields().Find(u"Name")).size()));
  }
  HRESULT SetExpression(StringView, StringView) override { return S_OK; }
  // This field name is what remains once the network is saved and opened again, when a plain field
  // evaluator takes the place of the object.
  HRESULT GetExpression(String* expression, String*) override { return Return(expression, u"Name"); }
};

TEST(Attributes, AComEvaluatorStaysLiveAndIsSavedAsAFieldEvaluator) {
  Town town("A---B");
  town.Set("AB", u"Name", u"Mill Lane");
  const ComPtr<INetworkEvaluator> evaluator = MakeObject<NameLength>();
  town.Definition().attributes.push_back(
      {.name = u"Length", .evaluators = {{u"Streets", EdgeDirection::Both, evaluator}}});
  // "Mill Lane" has nine characters with its blank, in both directions.
  EXPECT_THAT(ArcValues(town.Network(), u"Length"), ElementsAre(9, 9));

  ComPtr<INetworkDataset> reopened;
  Must(OpenDataset(town.NetworkPath(), &reopened));
  EXPECT_TRUE(reopened->Definition().attributes.back().evaluators.at(0).evaluator ==
              Evaluator(FieldEvaluator{u"Name"}));
}

/// Cancels at the given question.
class Impatient final : public ComObject<INetworkBuildProgress> {
 public:
  explicit Impatient(int patience) : patience_(patience) {}
  HRESULT ReportProgress(StringView, std::int32_t) override { return S_OK; }
  // Says yes exactly once, at question `patience` counted from 0. A build that asks fewer
  // questions than that runs to its end.
  HRESULT get_Cancelled(bool* cancelled) override { return Return(cancelled, patience_-- == 0); }

 private:
  int patience_;
};

TEST(Build, LeavesTheOldGraphUnlessItFinishes) {
  Town town(kSquare);
  // The script has two lines so that the failure can be seen to name the second.
  town.Definition().attributes[0].evaluators[0].evaluator = FieldEvaluator{u"x", u"x = 1\nx = 100 / [Meters]"};
  INetworkDataset& network = town.Network();
  const std::int32_t first_build = network.BuildHash();
  ComPtr<IFeatureClass> streets, junctions;
  Must(network.OpenSource(u"Streets", &streets));
  Must(network.OpenSource(u"Roads_Junctions", &junctions));
  // Takes the edges from the graph and the junctions from their table, so a build that replaced
  // only one of them would show.
  const auto counts = [&] {
    std::int32_t rows = 0;
    Must(junctions->RowCount({}, &rows));
    return std::pair(QueryOf(network)->ElementCount(ElementType::Edge), rows);
  };
  // The graph file is written while the junctions are, so a build stopped at any point must take its file away.
  const auto graph_files = [&] {
    return std::ranges::count_if(std::filesystem::directory_iterator(ToUtf8(town.InWorkspace())),
                                 [](const auto& entry) { return entry.path().extension() == ".graph"; });
  };
  EXPECT_EQ(network.State(), BuildState::Built);

  // Makes the second line of the script divide by zero for feature 4.
  town.Set("BE", u"Meters", 0.0).Sources();
  const HRESULT failure = network.Build(nullptr);
  EXPECT_EQ(ToUtf8(DescribeFailure(failure)),
            "The evaluator of the attribute Minutes fails for Streets, feature 4, in line 2 of its script: division by "
            "zero.");

  // Takes away the street that fails along with AB and AD. That leaves A without a street, so a
  // finished build has 4 edges and 5 junctions where the old one had 7 and 6.
  Must(streets->DeleteRows({u"Name IN ('BE', 'AB', 'AD')"}));
  int patience = 0;
  // Cancels one question later each time until a build gets through. After each cancelled one, the
  // old counts, the old hash and a single graph file must still be there, with the network marked
  // stale.
  for (; network.Build(MakeObject<Impatient>(patience).Get()) == E_ABORT; ++patience) {
    EXPECT_EQ(counts(), std::pair(7, 6));
    EXPECT_EQ(network.State(), BuildState::Stale);
    EXPECT_EQ(network.BuildHash(), first_build);
    EXPECT_EQ(graph_files(), 1) << "after " << patience << " reports";
  }
  // Guards the loop itself: a build that hardly asked would pass the checks above without being
  // stopped at different stages.
  EXPECT_GT(patience, 4);
  EXPECT_EQ(counts(), std::pair(4, 5));
  EXPECT_EQ(network.State(), BuildState::Built);
  EXPECT_NE(network.BuildHash(), first_build);
}

TEST(Build, MakesItsJunctionsAnewWhereOtherDataTookTheirPlace) {
  Town town(kSquare);
  town.Definition().attributes[0].evaluators[0].evaluator = FieldEvaluator{u"x", u"x = 100 / [Meters]"};
  INetworkDataset& network = town.Network();
  const auto junctions = [&] {
    ComPtr<IFeatureClass> features;
    Must(network.OpenSource(u"Roads_Junctions", &features));
    std::int32_t rows = 0;
    Must(features->RowCount({}, &rows));
    return std::pair(features->ShapeType(), rows);
  };
  ComPtr<ITable> lines;
  EditSession edits;
  Must(edits.Start(town.Sources()));
  // Puts a table of lines under the name that the network uses for its junctions.
  Must(town.Sources().ReplaceTable(u"Roads_Junctions", {ShapeField({.type = GeometryType::Polyline})}, &lines));
  Must(edits.Save());

  town.Set("BE", u"Meters", 0.0).Sources();
  EXPECT_THAT(ToUtf8(DescribeFailure(network.Build(nullptr))), HasSubstr("division by zero"));
  // The failed build must not touch the table that is there, even though it is of the wrong kind.
  // Only the build that succeeds puts points in its place, one for each of the six junctions.
  EXPECT_EQ(junctions(), std::pair(GeometryType::Polyline, 0));
  town.Set("BE", u"Meters", 100.0).Sources();
  Must(network.Build(nullptr));
  EXPECT_EQ(junctions(), std::pair(GeometryType::Point, 6));
}

TEST(Build, IsNeededAtFirstAndAfterASourceIsAdded) {
  Town town(kSquare);
  ComPtr<INetworkDataset> network, other;
  Must(CreateNetworkDataset(town.Sources(), u"Roads", town.Definition(), &network));
  EXPECT_EQ(network->State(), BuildState::NeverBuilt);
  // A network without a graph can be queried and has no edges, while opening its built form throws
  // and tells the user what to run.
  EXPECT_EQ(QueryOf(*network)->ElementCount(ElementType::Edge), 0);
  EXPECT_THAT([&] { Built(*network); }, testing::ThrowsMessage<std::exception>(HasSubstr("Run BuildNetwork")));
  EXPECT_EQ(CreateNetworkDataset(town.Sources(), u"ROADS", town.Definition(), &other), data_error::kNetworkExists);
  Must(network->Build(nullptr));

  town.WriteFeatures({{PointShape(town.At("B"))}}, u"Lights");
  // A second object on the same network: the source is added through this one, and the first must
  // notice that it has become stale.
  Must(OpenDataset(network->CatalogPath(), &other));
  // Points cannot serve as turns, and the refusal must leave the name free to be added as a
  // junction source right after.
  EXPECT_EQ(other->AddSource({.name = u"Lights", .type = SourceType::Turn}), E_INVALIDARG);
  Must(other->AddSource({.name = u"Lights", .type = SourceType::Junction}));
  EXPECT_EQ(network->State(), BuildState::Stale);
  Must(network->Build(nullptr));
  // B is now a capital, as the light standing there took the place of the junction that the build
  // had made.
  EXPECT_THAT(Topology(*network), testing::StartsWith("aB "));

  Must(network->Delete());
  // Deleting the network also removes the junction table that it made, so its name can be used
  // again.
  EXPECT_FALSE(town.Sources().Workspace()->IsNameTaken(u"Roads_Junctions"));
}

}  // namespace
}  // namespace trellion
