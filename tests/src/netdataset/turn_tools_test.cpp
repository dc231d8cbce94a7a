/*
 * Runs the turn tools end to end and judges them by the datasets, messages and result codes they
 * leave. WriteTable lays down small inputs, a fixture's helper runs a tool by name with
 * "parameter=value" texts, and TurnsIn and LogOf boil the output down to short strings that one
 * matcher can compare. TurnTable converts table rows into shapefile turns in a plain folder, while
 * TownTurns creates, widens and rematches turn classes in the feature dataset of a small drawn
 * town. Two tests need no fixture and call the naming code and the string enumerator directly.
 * Object IDs count from 0 in the folder tests and from 1 in the town.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>

#include "host/api/catalog.h"
#include "host/api/turn_description.h"
#include "src/netdataset/turns/enum_bstr.h"
#include "src/netdataset/turns/turn_tables.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using Rows = std::vector<std::vector<Variant>>;

/// Makes a table whose rows hold the values of `fields`, in order.
ComPtr<ITable> WriteTable(StringView container_path, StringView name, const FieldDefs& fields, const Rows& rows) {
  ComPtr<IDatasetContainer> container;
  Must(OpenDataset(container_path, &container));
  ComPtr<ITable> table;
  Must(container->CreateTable(name, fields, &table));
  ComPtr<IInsertCursor> cursor;
  Must(table->OpenInsertCursor(&cursor));
  const ComPtr<IRowBuffer> buffer = table->CreateRowBuffer();
  // One buffer serves for the whole table. That works because each row sets every field again, so
  // nothing is carried over from the row before. A row must have at least as many values as there
  // are fields, since row[i] is not checked.
  for (const std::vector<Variant>& row : rows) {
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
      const bool is_shape = fields[i].type == FieldType::Geometry;
      // The shape column is looked up by its type, as ShapeField is given no name here; other
      // columns are looked up by name in the table as it was created.
      Must(buffer->SetValue(is_shape ? buffer->Fields().Find(FieldType::Geometry) : table->FindField(fields[i].name),
                            row[i]));
    }
    Must(cursor->Insert(*buffer));
  }
  Must(cursor->Flush());
  return table;
}

/// The file that the second of a run's two warnings names.
std::string LogOf(const ToolRun& run) {
  std::vector<String> warnings;
  for (const ToolMessage& message : run.messages)
    if (message.severity == Severity::Warning) warnings.push_back(message.text);
  std::string log;
  EXPECT_EQ(warnings.size(), 2u) << run;
  // Splitting at the quotes puts the quoted path at index 1: See "/tmp/a.txt" now gives See,
  // /tmp/a.txt and now. With another number of warnings nothing is read, and the empty text then
  // fails the caller's comparison as well.
  if (warnings.size() == 2) Must(ReadFile(Split(warnings[1], u'"')[1], &log));
  return log;
}

// Inserting into a temporary stream gives back the ostringstream itself and not a plain ostream,
// which is why str() can be called on the result.
std::string Printed(const ToolRun& run) { return (std::ostringstream() << run).str(); }

/// Each turn as "Y 1 2": its end flag and its edges' object IDs.
std::vector<std::string> TurnsIn(ITable& turns) {
  const TurnDescription description(turns.Fields());
  std::vector<std::string> texts;
  Must(ForEachRow(turns, {}, [&](const IRow& row) {
    const TurnEdges turn = description.Read(row);
    // A row whose turn has no edges becomes an empty text without a flag, so a turn that was never
    // matched still holds its place in the list.
    texts.emplace_back(turn.edges.empty() ? "" : turn.at_end_of_first ? "Y" : "N");
    for (const TurnEdge& edge : turn.edges) texts.back() += " " + std::to_string(edge.object_id);
    return S_OK;
  }));
  return texts;
}

/// Lets the work go on for a number of polls.
struct Countdown final : ComObject<ITrackCancel> {
  // The count is tested before it is lowered: with 2 left, two polls pass and the third stops the
  // work. Later polls go on refusing as the count falls below zero.
  bool Continue() override { return polls_left-- > 0; }
  void Cancel() override { polls_left = 0; }
  ComPtr<IStepProgressor> Progressor() override { return nullptr; }
  int polls_left = 0;
};

/// In a folder: streets 1 to 3 meet at (100, 0), 4 lies apart, 5 is a ring, and 6 and 7 meet at both their ends.
class TurnTable : public testing::Test {
 protected:
  TurnTable() {
    const auto line = [](std::vector<Coordinate> points) {
      return GeometryValue(MakeGeometry(LineShape(std::move(points))).Get());
    };
    // Row n holds street n, but its object ID in the shapefile is n - 1, so the turns written for
    // streets 1 and 2 read "0 1". Node 2 is the point (100, 0): streets 1 and 3 end there and
    // street 2 starts there.
    WriteTable(host_.Folder(), u"streets", {ShapeField({GeometryType::Polyline}), {u"FNODE_"}, {u"TNODE_"}},
               {{line({{0, 0}, {100, 0}}), 1, 2},
                {line({{100, 0}, {100, 100}}), 2, 3},
                {line({{200, 0}, {100, 0}}), 4, 2},
                {line({{0, 50}, {0, 90}}), 5, 6},
                {line({{0, 0}, {-9, 0}, {-9, 9}, {0, 0}}), 1, 1},
                {line({{300, 0}, {400, 0}}), 8, 9},
                {line({{400, 0}, {350, 50}, {300, 0}}), 9, 8}});
    // The first two rows are good turns at node 2. The others name a street 9 that does not exist,
    // join street 1 to the distant street 4, use the ring, and make U-turns on streets 1 and 2.
    // Delay differs in each row and so tells which rows came through.
    WriteTable(host_.Folder(), u"table", {{u"JUNCTION"}, {u"F_EDGE"}, {u"T_EDGE"}, {u"Angle"}, {u"Delay"}},
               {{2, 1, 2, 0, 10},
                {2, 2, 3, 0, 20},
                {2, 1, 9, 0, 30},
                {2, 1, 4, 0, 40},
                {1, 1, 5, 0, 50},
                {1, 1, 1, 0, 60},
                {7, 2, 2, 0, 70}});
  }

  // The output is named without a folder, and the tests look for it as a shapefile beside the
  // streets.
  ToolRun Convert(const String& name, const String& table = u"table.dbf", ITrackCancel* cancel = nullptr) {
    return host_.Run(u"TurnTableToTurnFeatureClass",
                     {u"in_turn_table=" + host_.Path(table), u"reference_line_features=" + host_.Path(u"streets.shp"),
                      u"out_feature_class_name=" + name},
                     cancel);
  }

  TestHost host_;
};

TEST_F(TurnTable, ConvertsGoodRowsAndLogsTheOthers) {
  const ToolRun run = Convert(u"turns");
  ASSERT_TRUE(run.Succeeded()) << run;
  // Each line starts with the row's number counted from 0, so the faults begin at 2. Both U-turns
  // fail because nothing here tells at which end of the street they are made.
  EXPECT_EQ(LogOf(run),
            "2 Invalid edge reference in the turn.\n3 Edge features are not connected.\n"
            "4 A turn cannot be defined on an edge that starts and ends at the same position.\n"
            "5 The junction of the turn cannot be determined.\n6 The junction of the turn cannot be determined.\n");

  const ComPtr<ITable> turns = host_.OpenTable(host_.Path(u"turns.shp"));
  // Street 1 is left at its end, (100, 0), hence Y. The second turn leaves street 2 at its start,
  // the same point, hence N.
  EXPECT_THAT(TurnsIn(*turns), ElementsAre("Y 0 1", "N 1 2"));
  // A position is a share of the street's length in the direction it is drawn, a quarter of the
  // way in from the junction. Street 2 starts at the junction, giving 0.25; street 3 ends there,
  // giving 0.75.
  EXPECT_THAT(NumbersOf(*turns, u"Edge2Pos"), ElementsAre(0.25, 0.75));
  EXPECT_THAT(NumbersOf(*turns, u"Delay"), ElementsAre(10, 20));
  EXPECT_EQ(turns->FindField(u"Angle"), kNoField);
  ComPtr<IRow> second;
  Must(turns->GetRow(1, &second));
  // The line runs from a quarter along street 2, (100, 25), through the junction to (125, 0),
  // which is 0.75 along street 3 as drawn from x = 200 to x = 100.
  EXPECT_EQ(second->Geometry()->Coordinates(), LineShape({{100, 25}, {100, 0}, {125, 0}}));
}

TEST_F(TurnTable, PlacesUTurnsByTheNodesTableOrTheCoverageFields) {
  Must(CreateFolders(host_.Path(u"streets.nws")));
  // The row of street 7 is missing, and is not needed where street 6 already rules the turn out.
  WriteTable(host_.Path(u"streets.nws"), u"nodes", {{u"A"}, {u"B"}}, {{1, 2}, {2, 3}, {4, 2}, {5, 6}, {1, 1}, {8, 9}});
  // Row 6 asks for a U-turn on street 2 at junction 7, but the nodes table gives that street nodes
  // 2 and 3.
  EXPECT_THAT(LogOf(Convert(u"by_table")), HasSubstr("6 Invalid junction reference"));
  // The third turn is row 5, which failed without the nodes table. Its junction 1 is the first
  // node of street 1, so the street is left at its start: "N 0 0".
  EXPECT_THAT(TurnsIn(*host_.OpenTable(host_.Path(u"by_table.shp"))), ElementsAre("Y 0 1", "N 1 2", "N 0 0"));
  // Streets 6 and 7 share both ends, so their lines alone leave two possible junctions. Junction 5
  // is neither 8 nor 9, the nodes of street 6.
  WriteTable(host_.Folder(), u"pair", {{u"JUNCTION"}, {u"F_EDGE"}, {u"T_EDGE"}}, {{5, 6, 7}});
  EXPECT_EQ(LogOf(Convert(u"by_first", u"pair.dbf")), "0 Invalid junction reference in the turn.\n");

  WriteTable(host_.Folder(), u"old", {{u"NODE_"}, {u"ARC1_"}, {u"ARC2_"}}, {{2, 1, 1}});
  std::string bytes;
  Must(ReadFile(host_.Path(u"old.dbf"), &bytes));
  host_.Write(u"newer.trn", bytes);
  EXPECT_TRUE(Convert(u"refused", u"newer.trn").Find(message::kMustBe));
  // The names are changed inside the file's own header. Each has five characters, so offset 4 is
  // the final underscore and NODE_ becomes NODE# with no other byte moved. The same bytes under
  // the old names were refused just above.
  for (const char* name : {"NODE_", "ARC1_", "ARC2_"}) bytes[bytes.find(name) + 4] = '#';
  host_.Write(u"older.trn", bytes);
  const ToolRun run = Convert(u"by_fields", u"older.trn");
  ASSERT_TRUE(run.Succeeded()) << run;
  // Node 2 is the second node of street 1 both in the nodes table and in TNODE_, so the U-turn is
  // made at the street's end.
  EXPECT_THAT(TurnsIn(*host_.OpenTable(host_.Path(u"by_fields.shp"))), ElementsAre("Y 0 0"));
}

TEST_F(TurnTable, NeverReplacesAnInputOrLeavesItsFolderAndLeavesNothingAfterAFailure) {
  // With overwriting allowed, an existing output is no reason to refuse, so the refusals below
  // must come from the names themselves.
  host_.options.overwrite = true;
  // A shapefile keeps its attributes in a .dbf of the same name, so an output called TABLE would
  // collide with table.dbf wherever case is ignored.
  for (const char16_t* name : {u"streets", u"TABLE", u"../turns"}) EXPECT_FALSE(Convert(name).Succeeded());
  EXPECT_EQ(NumbersOf(*host_.OpenTable(host_.Path(u"table.dbf")), u"Delay").size(), 7u);

  Must(CreateFolders(host_.Path(u"streets.nws")));
  // Only street 1 has nodes here, while the first row of the table already needs street 2. That
  // fails the whole run instead of logging one turn, and the output begun must be gone afterwards.
  WriteTable(host_.Path(u"streets.nws"), u"nodes", {{u"A"}, {u"B"}}, {{1, 2}});
  EXPECT_FALSE(Convert(u"turns").Succeeded());
  EXPECT_FALSE(PathExists(host_.Path(u"turns.shp")));
}

TEST_F(TurnTable, ACancelAtAnyPointKeepsTheOutputThatItWouldHaveReplaced) {
  // The old output has no Edge1End field, so the check in the loop can tell it from a newly
  // written turn class.
  WriteTable(host_.Folder(), u"turns", {ShapeField({GeometryType::Point}), {u"Delay"}}, {});
  host_.options.overwrite = true;
  const auto cancel = MakeObject<Countdown>();
  // A cancel before the work is a failure of its own; one during the work is told apart by its result, and both say
  // the same.
  for (const auto& [polls, result] : {std::pair(1, E_ABORT), {2, S_FALSE}, {5, S_FALSE}, {18, S_FALSE}}) {
    // The runs share one counter, and a cancelled run leaves it used up, so it is set again each
    // time.
    cancel->polls_left = polls;
    const ToolRun run = Convert(u"turns", u"table.dbf", cancel.Get());
    // S_FALSE counts as success among HRESULT values, so the exact code is compared; a test for
    // failure would miss the cancels during the work.
    EXPECT_EQ(run.result, result) << polls << run;
    EXPECT_NE(Printed(run).find("Cancelled."), std::string::npos) << polls;
    EXPECT_EQ(host_.OpenTable(host_.Path(u"turns.shp"))->FindField(u"Edge1End"), kNoField) << polls;
  }
}

TEST_F(TurnTable, SaysSoWhenTheListOfFailedTurnsCannotBeWritten) {
  const char* usual = std::getenv("TMPDIR");
  // The value is copied before setenv runs, because the pointer from getenv may not outlive a
  // change to the environment. An empty variable is treated like an unset one.
  const std::string kept = usual ? usual : "";
  setenv("TMPDIR", ToUtf8(host_.Path(u"nowhere")).c_str(), 1);
  const ToolRun run = Convert(u"turns");
  // The environment is put back before the first ASSERT, which would leave the function on failure
  // and let later tests run with the wrong folder.
  kept.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", kept.c_str(), 1);
  ASSERT_TRUE(run.Succeeded()) << run;
  EXPECT_THAT(TurnsIn(*host_.OpenTable(host_.Path(u"turns.shp"))), ElementsAre("Y 0 1", "N 1 2"));
  // LogOf cannot be used here, as it expects exactly two warnings and a file to read.
  std::vector<String> warnings;
  for (const ToolMessage& message : run.messages)
    if (message.severity == Severity::Warning) warnings.push_back(message.text);
  // This must be an ASSERT, since the next line reads the third warning by its index.
  ASSERT_EQ(warnings.size(), 3u) << run;
  EXPECT_EQ(warnings[2], u"There is no temporary folder for the list of turns.");
}

TEST_F(TurnTable, RefusesLinesThatNoClassCanBeMadeBeside) {
  const String lines = host_.Write(u"lines.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 0]]})");
  const ToolRun run =
      host_.Run(u"TurnTableToTurnFeatureClass", {u"in_turn_table=" + host_.Path(u"table.dbf"),
                                                 u"reference_line_features=" + lines, u"out_feature_class_name=turns"});
  // The lines are readable, but they are a lone GeoJSON file, so the refusal is about the kind of
  // input and comes before any output exists.
  EXPECT_TRUE(run.Find(message::kMustBe)) << run;
  EXPECT_FALSE(PathExists(host_.Path(u"turns.shp")));
}

TEST_F(TurnTable, RefusesAFieldThatWouldKeepTheTurnsFromEverTakingMoreEdges) {
  // A new class takes five edges unless told otherwise, so Edge6Pos is no field of its own yet.
  // Copied as text, it would hold the name that a numeric position needs once the class is
  // widened.
  WriteTable(host_.Folder(), u"wide", {{u"JUNCTION"}, {u"F_EDGE"}, {u"T_EDGE"}, {u"Edge6Pos", FieldType::Text, 8}},
             {{2, 1, 2, u"x"}});
  const ToolRun run = Convert(u"turns", u"wide.dbf");
  ASSERT_TRUE(run.Find(message::kTurnFieldOfFurtherEdge)) << run;
  EXPECT_EQ(run.Find(message::kTurnFieldOfFurtherEdge)->inserts[0], u"Edge6Pos");
  EXPECT_FALSE(PathExists(host_.Path(u"turns.shp")));
}

TEST(TurnAttributes, GetCleanAndUniqueNames) {
  // "A.B" and "A,B" both clean to A_B, so the second gets _1. "X-" cleans to X_, which is taken,
  // and becomes X_1 because the underscore is already there. The object ID and "angle" are
  // dropped, the latter whatever its case.
  StringArray names;
  for (const FieldDef& field :
       ChooseTurnAttributeFields({ObjectIdField(), {u"A.B"}, {u"A,B"}, {u"angle"}, {u"X_"}, {u"X-"}}, nullptr).fields)
    names.push_back(field.name);
  EXPECT_THAT(names, ElementsAre(u"A_B", u"A_B_1", u"X_", u"X_1"));
}

TEST(EnumBSTR, StartsAgainAfterItsEnd) {
  const StringView texts[] = {u"a", u"bc"};
  const auto names = MakeObject<EnumBSTR>();
  ASSERT_EQ(names->Fill(texts), S_OK);
  GPParameter parameter;
  // Both passes read the same enumerator. If it stayed at its end, the second would find no names;
  // the two names expected, and not four, also show that a call replaces the earlier list.
  for (int pass = 0; pass < 2; ++pass) SetDependencies(parameter, *names);
  EXPECT_THAT(parameter.dependencies, ElementsAre(u"a", u"bc"));
}

// Works in the Transport feature dataset of the town's workspace. Streets are named by the letters
// at their ends, so AB runs from A to B, and FG touches none of the others. Expected turns are
// written with those names and turned into object IDs only for the comparison.
class TownTurns : public testing::Test {
 protected:
  ComPtr<ITable> Source(StringView name) { return town_.OpenTable(town_.InWorkspace(Concat(u"Transport/", name))); }
  String Input(StringView name) { return u"in_turn_features=" + town_.InWorkspace(Concat(u"Transport/", name)); }
  // The caller's parameters come first, and the two that every creation needs are added to the
  // function's own copy of the list.
  ToolRun CreateTurns(StringView name, StringArray more = {}) {
    more.insert(more.end(),
                {u"out_location=" + town_.InWorkspace(u"Transport"), Concat(u"out_feature_class_name=", name)});
    return town_.Run(u"CreateTurnFeatureClass", more);
  }
  // Builds the same text that TurnsIn gives, so Turn('Y', {"AB", "BE"}) is Y followed by the two
  // streets' object IDs.
  std::string Turn(char end, std::initializer_list<std::string_view> streets) {
    std::string text(1, end);
    for (const std::string_view street : streets) text += " " + std::to_string(town_.StreetId(street));
    return text;
  }

  Town town_{R"(
      A---B---C---D
          |
          E       F---G )"};
};

TEST_F(TownTurns, LinesAreMatchedToTheEdgesUnderThem) {
  const ToolRun created = CreateTurns(u"Drawn", {u"maximum_edges=2", u"in_network_dataset=" + town_.NetworkPath()});
  ASSERT_TRUE(created.Succeeded()) << created;
  const auto at = [&](std::string_view place) { return town_.At(place); };
  // The first four lines each cover two streets, the fourth being a U-turn at B. The fifth jumps
  // from AB to CD and needs BC in between, the sixth stays on AB, the seventh joins streets that
  // never meet, and the eighth ends far from any street.
  const std::vector<std::vector<Coordinate>> lines = {{at("AB"), at("B"), at("BE")}, {at("BE"), at("BC")},
                                                      {at("C"), at("B"), at("A")},   {at("AB"), at("B"), at("AB")},
                                                      {at("AB"), at("CD")},          {at("A"), at("AB"), at("B")},
                                                      {at("CD"), at("FG")},          {at("AB"), {0, 0}}};
  {
    // The block lets go of the cursor and the table before the tools open the same class.
    const ComPtr<ITable> turns = Source(u"Drawn");
    ComPtr<IInsertCursor> cursor;
    Must(turns->OpenInsertCursor(&cursor));
    const ComPtr<IRowBuffer> row = turns->CreateRowBuffer();
    for (const std::vector<Coordinate>& line : lines) {
      Must(row->SetShape(LineShape(line)));
      Must(cursor->Insert(*row));
    }
  }

  // The class holds two edges per turn, and the fifth line needs three, so it heads the list of
  // failures until the class is widened.
  EXPECT_THAT(LogOf(town_.MustRun(u"UpdateByGeometry", {Input(u"Drawn")})), testing::StartsWith("5 "));
  // Without a number given, the tool adds one edge, from two to three.
  town_.MustRun(u"IncreaseMaximumEdges", {Input(u"Drawn")});
  EXPECT_EQ(LogOf(town_.MustRun(u"UpdateByGeometry", {Input(u"Drawn")})),
            "6 The turn lies on only one edge.\n7 The edges under vertices 1 and 2 of the turn are not connected.\n"
            "8 Vertex 2 of the turn is more than 5 meters from any edge.\n");
  // BE and BC are drawn from B, so turning at B leaves them at their start and gives N. The three
  // lines that failed keep their rows, with no edges.
  EXPECT_THAT(TurnsIn(*Source(u"Drawn")),
              ElementsAre(Turn('Y', {"AB", "BE"}), Turn('N', {"BE", "BC"}), Turn('N', {"BC", "AB"}),
                          Turn('Y', {"AB", "AB"}), Turn('Y', {"AB", "BC", "CD"}), "", "", ""));
}

TEST_F(TownTurns, CountsNamesAndClassesAreChecked) {
  town_.Network();
  ASSERT_TRUE(CreateTurns(u"Five").Succeeded());
  ASSERT_TRUE(CreateTurns(u"Full", {u"maximum_edges=50"}).Succeeded());
  // The tools run in the order written, while the array is being filled, so they have all finished
  // before the first check. Five and Full must exist by then: the second "Five" fails because of
  // the first, and Full already has the most edges a class may have.
  const std::pair<ToolRun, message::Code> cases[] = {
      {CreateTurns(u"One", {u"maximum_edges=1"}), message::kBadMaximumEdges},
      {CreateTurns(u"Five"), message::kDatasetExists},
      {CreateTurns(u"../Out"), message::kMustBe},
      {town_.Run(u"IncreaseMaximumEdges", {Input(u"Five"), u"maximum_edges=5"}), message::kBadMaximumEdges},
      {town_.Run(u"IncreaseMaximumEdges", {Input(u"Full")}), message::kTurnsAtMostEdges},
      {town_.Run(u"UpdateByGeometry", {Input(u"Streets")}), message::kMustBe},
      // Why an input cannot be read says more than that it is no turn class.
      {town_.Run(u"UpdateByGeometry",
                 {u"in_turn_features=" + town_.Write(u"torn.csv", "Name,WKT\na,\"LINESTRING (1 2, 3 4\"\n")}),
       message::kUnreadableInput},
  };
  for (const auto& [run, code] : cases) EXPECT_TRUE(!run.Succeeded() && run.Find(code)) << run;
}

TEST_F(TownTurns, WideningKeepsALeftoverFieldOfTheRightTypeAndRefusesOneOfAnother) {
  town_.Network();
  ASSERT_TRUE(CreateTurns(u"Kept", {u"maximum_edges=2"}).Succeeded());
  ASSERT_TRUE(CreateTurns(u"Refused", {u"maximum_edges=2"}).Succeeded());
  // Both classes hold two edges, so a field of a third edge is a leftover that widening will come
  // upon: here with the type it needs, and in Refused as text.
  Must(Source(u"Kept")->AddField({u"Edge3FCID", FieldType::Long}));
  Must(Source(u"Refused")->AddField({u"Edge3FID", FieldType::Text, 10}));
  const auto names = [&](StringView turns) {
    StringArray names;
    for (const FieldDef& field : Source(turns)->Fields())
      if (field.name.starts_with(u"Edge3")) names.push_back(field.name);
    return names;
  };

  const ToolRun kept = town_.Run(u"IncreaseMaximumEdges", {Input(u"Kept")});
  ASSERT_TRUE(kept.Succeeded()) << kept;
  // The leftover field stays where it was, and only the two missing ones are added behind it.
  EXPECT_THAT(names(u"Kept"), ElementsAre(u"Edge3FCID", u"Edge3FID", u"Edge3Pos"));
  EXPECT_EQ(TurnDescription(Source(u"Kept")->Fields()).MaxEdges(), 3);

  const ToolRun refused = town_.Run(u"IncreaseMaximumEdges", {Input(u"Refused")});
  ASSERT_FALSE(refused.Succeeded());
  ASSERT_TRUE(refused.Find(message::kMistypedTurnField)) << refused;
  EXPECT_EQ(refused.Find(message::kMistypedTurnField)->inserts[0], u"Edge3FID");
  // The wrong type is found before anything is added, so the refused class has gained no Edge3
  // field.
  EXPECT_THAT(names(u"Refused"), ElementsAre(u"Edge3FID"));
}

// A field of an edge that the class has is its own whatever the template says; one of a further edge must fit it.
TEST_F(TownTurns, ATemplateFieldOfAFurtherEdgeMustHaveThatFieldsType) {
  town_.Network();
  const auto from_template = [&](StringView name, const Town::Values& values) {
    // The template's fields take their types from the values, so u"x" makes a text field and 7 a
    // whole number.
    const String model = town_.WriteFeatures({{LineShape({town_.At("A"), town_.At("B")}), values}});
    return CreateTurns(name, {u"maximum_edges=2", u"in_template_feature_class=" + model});
  };
  const ToolRun refused = from_template(u"Refused", {{u"Edge3FCID", u"x"}, {u"Delay", 2.0}});
  ASSERT_TRUE(refused.Find(message::kTurnFieldOfFurtherEdge)) << refused;
  EXPECT_EQ(refused.Find(message::kTurnFieldOfFurtherEdge)->inserts[2], u"Text");
  EXPECT_FALSE(DatasetTypeAt(town_.InWorkspace(u"Transport/Refused")));

  for (const auto& [name, values] : {std::pair<StringView, Town::Values>{u"Own", {{u"Edge1FCID", u"x"}}},
                                     {u"Fitting", {{u"Edge3FCID", 7}}}}) {
    // Own passes although its Edge1FCID is text, because a class of two edges defines that field
    // itself. Fitting carries a number that a third edge can use, which the widening below
    // confirms.
    const ToolRun made = from_template(name, values);
    EXPECT_TRUE(made.Succeeded()) << made;
  }
  EXPECT_TRUE(town_.Run(u"IncreaseMaximumEdges", {Input(u"Fitting")}).Succeeded());
}

TEST_F(TownTurns, OverwritingSparesNetworksFeatureDatasetsAndTheTemplate) {
  town_.BanTurn("ABE").Network();
  town_.options.overwrite = true;
  // Overwriting is on, yet the name belongs to the network dataset, and the next call aims at the
  // feature dataset that holds everything.
  EXPECT_TRUE(CreateTurns(FileName(town_.NetworkPath())).Find(message::kCannotReplaceTurnClass));
  EXPECT_TRUE(
      town_
          .Run(u"CreateTurnFeatureClass", {u"out_location=" + town_.InWorkspace(), u"out_feature_class_name=Transport"})
          .Find(message::kCannotReplaceTurnClass));
  EXPECT_EQ(DatasetTypeAt(town_.NetworkPath()), DatasetType::NetworkDataset);

  // TURNS and Turns are one class, as case does not count, so replacing the output would destroy
  // the template before it was read.
  const ToolRun own_template = CreateTurns(u"TURNS", {u"in_template_feature_class=Transport/Turns"});
  EXPECT_TRUE(!own_template.Succeeded() && own_template.Find(message::kDatasetExists)) << own_template;
  EXPECT_THAT(TurnsIn(*Source(u"Turns")), ElementsAre(Turn('Y', {"AB", "BE"})));
}

TEST_F(TownTurns, AlternateIdFieldsHoldTheLongestTextOfAnySource) {
  town_.BanTurn("ABE");
  INetworkDataset& network = town_.Network();
  // Code has 2 characters in Streets and 9 in Paths. Sizing the new field by the first source
  // alone would cut the longer codes.
  Must(Source(u"Streets")->AddField({u"Code", FieldType::Text, 2}));
  ComPtr<IFeatureClass> paths;
  Must(network.FeatureDataset()->CreateFeatureClass(
      u"Paths", {ObjectIdField(), ShapeField({GeometryType::Polyline}), {u"Code", FieldType::Text, 9}}, &paths));
  Must(network.AddSource({.name = u"Paths", .type = SourceType::Edge}));

  town_.MustRun(u"PopulateAlternateIDFields",
                {u"in_network_dataset=" + town_.NetworkPath(), u"alternate_ID_field_name=Code"});
  const FieldDefs fields = Source(u"Turns")->Fields();
  EXPECT_EQ(fields[fields.Find(u"AltID1")].length, 9);
}

TEST_F(TownTurns, AnAlternateIdFieldOfAnotherTypeIsRefusedBeforeAnyIsAdded) {
  town_.BanTurn("ABE").Set("AB", u"Key", u"ab");
  town_.Network();
  // Only the second field clashes. A tool that added fields one by one would have made AltID1
  // before noticing, which the last check rules out.
  Must(Source(u"Turns")->AddField({u"AltID2", FieldType::Double}));

  const ToolRun refused = town_.Run(u"PopulateAlternateIDFields", {u"in_network_dataset=" + town_.NetworkPath(),
                                                                   u"alternate_ID_field_name=Key"});
  EXPECT_TRUE(refused.Find(message::kCannotAddAlternateIds)) << refused;
  EXPECT_THAT(Printed(refused), HasSubstr("AltID2"));
  EXPECT_EQ(Source(u"Turns")->FindField(u"AltID1"), kNoField);
}

TEST_F(TownTurns, AlternateIdsFindTheStreetsAgainAndANullMatchesNothing) {
  // CD gets no key, so the second turn, BC to CD, stores a null for its second street.
  town_.Set("AB", u"Key", u"ab").Set("BC", u"Key", u"bc").Set("BE", u"Key", u"be").BanTurn("ABE").BanTurn("BCD");
  const StringArray arguments = {u"in_network_dataset=" + town_.NetworkPath(), u"alternate_ID_field_name=Key"};
  EXPECT_TRUE(town_.Run(u"UpdateByAlternateIDFields", arguments).Find(message::kTurnFieldMissing));
  EXPECT_TRUE(town_.Run(u"PopulateAlternateIDFields", {arguments[0], u"alternate_ID_field_name=Nothing"})
                  .Find(message::kNoAlternateIdField));
  // Cancelled once the tool is under way, but before it has begun its work.
  const auto cancelled = MakeObject<Countdown>();
  cancelled->polls_left = 1;
  EXPECT_FALSE(town_.Run(u"PopulateAlternateIDFields", arguments, cancelled.Get()).Succeeded());
  EXPECT_EQ(Source(u"Turns")->FindField(u"AltID1"), kNoField);
  town_.MustRun(u"PopulateAlternateIDFields", arguments);
  // Texts that are no numbers match nothing in a field of numbers.
  EXPECT_THAT(LogOf(town_.MustRun(u"UpdateByAlternateIDFields", {arguments[0], u"alternate_ID_field_name=Minutes"})),
              testing::MatchesRegex("1 .* AltID = ab.\n2 .* AltID = bc.\n"));

  {
    const ComPtr<ITable> streets = Source(u"Streets");
    ComPtr<ITable> copy;
    // The streets are copied first because the originals are deleted before their rows go back in
    // under new IDs.
    Must(CopyToRecordSet(*streets, {}, &copy));
    Must(streets->DeleteRows({}));
    ComPtr<IInsertCursor> cursor;
    Must(streets->OpenInsertCursor(&cursor));
    const std::int32_t key = streets->FindField(u"Key");
    Must(ForEachRow(*copy, {}, [&](IRow& row) {
      // The keys change case while the turns still hold "ab" and "be", so finding them again shows
      // that case is ignored. The null key of CD is left alone.
      if (!row.IsNull(key)) Must(row.SetValue(key, ToUpper(row.Text(key))));
      // Of two streets with one key, the one read last is taken.
      if (row.Text(key) == u"AB") Must(cursor->InsertWithId(row, row.Id() + 200));
      // The extra AB with + 200 goes in ahead of this one and is still the one found, so it is not
      // the later insert that wins.
      return cursor->InsertWithId(row, row.Id() + 100);
    }));
  }
  EXPECT_THAT(LogOf(town_.MustRun(u"UpdateByAlternateIDFields", arguments)),
              testing::MatchesRegex("2 Could not .* AltID = <null>.\n"));
  // StreetId still answers with the IDs from before the move, hence the sums.
  const std::string moved =
      "Y " + std::to_string(town_.StreetId("AB") + 200) + " " + std::to_string(town_.StreetId("BE") + 100);
  // The turn with the null key was logged and keeps its old edges.
  EXPECT_THAT(TurnsIn(*Source(u"Turns")), ElementsAre(moved, Turn('Y', {"BC", "CD"})));
}

}  // namespace
}  // namespace trellion
