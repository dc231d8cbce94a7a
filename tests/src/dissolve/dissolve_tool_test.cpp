/*
 * Runs the DissolveNetwork tool on small towns drawn as text and checks which streets merge, what
 * becomes of the tables that point at them, and what is left after a refusal or a cancel. A test
 * first changes the town's rows and its network definition, then calls Dissolve, then reads the
 * output geodatabase. Streets turns geometry back into the letters of the drawing and Rows turns a
 * table into text, so that expectations can be written by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/registry.h"
#include "tests/src/dissolve/dissolved_town.h"
#include "tests/support/sample_tables.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// Three lines meet at C, the one place where a merged main street has to pass a side street. The
// object IDs that the tests rely on are 1 for AB, 2 for BC, 3 for CD, 4 for CF and 5 for DE.
constexpr std::string_view kMainStreet = R"(
    A---B---C---D---E
            |
            F )";

/// The junctions along each output street, from its lower letter.
std::string Streets(DissolvedTown& town) {
  // The set sorts the paths, so the text does not depend on the order of the rows. A street drawn
  // as EDCBA goes in as ABCDE, because the tool may run a merged street either way.
  std::set<std::string> streets;
  for (const Variant& shape : ColumnOf(*town.OutputTable(u"Streets"), u"Shape")) {
    const std::string path = town.Junctions(GeometryOf(shape)->Coordinates());
    streets.insert(std::min(path, std::string(path.rbegin(), path.rend())));
  }
  std::string all;
  for (const std::string& street : streets) all += (all.empty() ? "" : " ") + street;
  return all;
}

/// Each row as the values of the fields that a user fills.
std::vector<std::string> Rows(ITable& table) {
  std::vector<std::string> rows;
  Must(ForEachRow(table, {}, [&](const IRow& row) {
    StringArray values;
    for (std::int32_t i = 0; i < row.Fields().Count(); ++i) {
      // The class ID is not a number that an expectation could fix beforehand, so it is skipped.
      if (row.Fields()[i].editable && row.Fields()[i].name != u"EdgeFCID") values.push_back(row.Text(i));
    }
    rows.push_back(ToUtf8(Join(values, u" ")));
    return S_OK;
  }));
  return rows;
}

// The name is fixed as Extra, which is how the time zone and road class settings in the tests
// refer to the attribute.
void AddAttribute(Town& town, AttributeUsage usage, AttributeDataType type, const String& field) {
  town.Definition().attributes.push_back({.name = u"Extra",
                                          .usage = usage,
                                          .data_type = type,
                                          .evaluators = {{u"Streets", {}, FieldEvaluator{u"[" + field + u"]"}}}});
}

// With a different evaluator for each direction, the answer depends on how a line is drawn. That
// matters because a merged street can run against the lines it is made of.
void AddDirectedRestriction(Town& town, const Evaluator& along, const Evaluator& against) {
  town.Definition().attributes.push_back(
      {.name = u"Extra",
       .usage = AttributeUsage::Restriction,
       .data_type = AttributeDataType::Boolean,
       .evaluators = {{u"Streets", EdgeDirection::Along, along}, {u"Streets", EdgeDirection::Against, against}}});
}

// Puts both ends of the lines at level 0, so call this first and raise a single end afterwards;
// the other way round, the raised end would be reset.
void UseLevels(Town& town) {
  town.Set("ABCDE", u"From", 0).Set("ABCDE", u"To", 0).Set("CF", u"From", 0).Set("CF", u"To", 0);
  town.Definition().elevation_model = ElevationModel::Fields;
  town.Definition().sources[0].from_elevation_field = u"From";
  town.Definition().sources[0].to_elevation_field = u"To";
}

/// A table whose rows start with a street's ID and two positions, and go on with `more` fields.
void WriteStretches(Town& town, StringView name, FieldDefs more, std::vector<std::vector<Variant>> rows) {
  ComPtr<ITable> streets;
  ComPtr<ITable> table;
  Must(town.Sources().OpenTable(u"Streets", &streets));
  FieldDefs fields = {
      {u"EdgeFCID"}, {u"EdgeFID"}, {u"EdgeFrmPos", FieldType::Double}, {u"EdgeToPos", FieldType::Double}};
  for (const FieldDef& field : more) fields.Add(field);
  // Callers leave out the class ID, which is looked up here. A row {1, 0.0, 1.0, 7} is stored as
  // the class of Streets, 1, 0.0, 1.0 and 7, so it needs three values and then one for each field
  // in `more`.
  for (std::vector<Variant>& row : rows) row.insert(row.begin(), streets->ClassId());
  Must(streets->Workspace()->CreateTable(name, fields, &table));
  Must(InsertRows(*table, rows));
}

/// The names of what a workspace holds, each table with its fields.
std::string Holdings(IWorkspace& workspace) {
  // Rows are not part of the text, so comparing two results finds datasets or table fields that
  // came or went, but not changed values.
  std::string held;
  for (const DatasetEntry& entry : workspace.Contents()) {
    held += ToUtf8(entry.name);
    ComPtr<ITable> table;
    if (entry.type == DatasetType::Table && SUCCEEDED(workspace.OpenTable(entry.name, &table))) {
      for (const FieldDef& field : table->Fields()) held += " " + ToUtf8(field.name);
    }
    held += "\n";
  }
  return held;
}

// The merge test compares `expected` with the text from Streets, while the refusal test looks for
// it in the messages. In both, `change` runs on a fresh town before the tool does.
struct Case {
  const char* expected;
  std::function<void(DissolvedTown&)> change;
};

TEST(Dissolve, MergesOnlyWhatMayMerge) {
  // The main street runs through C only while its lines can be told from CF by name. If CF is also
  // Main, or the directions with their street name field are gone, the merging stops at C. It
  // stops there too when the way straight on is banned, when two one-way halves oppose each other,
  // or when CF starts on another level. A ban on turning into CF does not stop it.
  const Case cases[] = {
      {"ABCDE CF", [](Town&) {}},
      {"ABCDE CF", [](Town& town) { town.OneWay("ABCDE").BanTurn("BCF"); }},
      {"ABC CDE CF", [](Town& town) { town.Set("CF", u"Name", u"Main"); }},
      {"ABC CDE CF", [](Town& town) { town.Definition().sources[0].directions.reset(); }},
      {"ABC CDE CF", [](Town& town) { town.OneWay("ABC").OneWay("EDC"); }},
      {"ABC CDE CF", [](Town& town) { town.BanTurn("BCD"); }},
      {"AB BCD CF DE", [](Town& town) { town.Set("BCD", u"Minutes", 2.0); }},
      {"ABCDE CF", [](Town& town) { town.Set("BC", u"Minutes", 1.2); }},
      {"ABC CDE CF", [](Town& town) { town.Set("ABC", u"Minutes", -1.0); }},
      {"ABC CDE CF", [](Town& town) { UseLevels(town), town.Set("CF", u"From", 1); }},
      {"AB BCDE CF",
       [](Town& town) {
         // A point of a junction source at B must stay at the end of a line, so AB is not joined
         // to BC.
         town.WriteFeatures({{PointShape(town.At("B"))}}, u"Gates");
         town.Definition().sources.push_back({.name = u"Gates", .type = SourceType::Junction});
       }},
      {"ABC CDE CF",
       [](Town& town) {
         // Two tolls add up to 2,000,000,000, which a signed 32-bit integer can hold (at most
         // 2,147,483,647). Three would make 3,000,000,000, so the street comes out in pairs.
         town.Set("ABCDE", u"Toll", 1'000'000'000);
         AddAttribute(town, AttributeUsage::Cost, AttributeDataType::Double, u"Toll");
       }},
      {"AB BC CDE CF",
       [](Town& town) {
         // AB and BC are closed against their line and open along it, and stay apart although
         // their values are equal. CD and DE are not given a value that either script looks for,
         // so they answer alike both ways and merge. In the next case the answer differs by
         // direction on all lines, and nothing merges.
         town.Set("ABC", u"Forward", u"yes");
         AddDirectedRestriction(town, FieldEvaluator{u"[Forward] = \"back\""}, FieldEvaluator{u"[Forward] = \"yes\""});
       }},
      {"AB BC CD CF DE", [](Town& town) { AddDirectedRestriction(town, ConstantEvaluator{0}, ConstantEvaluator{1}); }},
      {"AB BC CD CF DE",
       [](Town& town) {
         // The setting names the attribute before the next line adds it, which works because both
         // are in place before the tool runs. Only DE gets a class, yet AB, BC and CD are expected
         // to stay apart as well.
         town.Set("DE", u"Class", 5).Definition().directions->road_class_attribute = u"Extra";
         AddAttribute(town, AttributeUsage::Descriptor, AttributeDataType::Integer, u"Class");
       }},
  };
  for (const Case& test : cases) {
    // The index of the case in the table shows up in a failure message.
    SCOPED_TRACE(&test - cases);
    DissolvedTown town(kMainStreet);
    town.Set("ABCDE", u"Name", u"Main");
    test.change(town);
    const ToolRun run = town.Dissolve();
    ASSERT_TRUE(run.Succeeded()) << run;
    EXPECT_EQ(Streets(town), test.expected);
  }
}

TEST(Dissolve, KeepsApartStreetsWhoseCostWouldChange) {
  struct CostCase {
    const char16_t* along;
    const char16_t* against;
    const char* expected;
  };
  constexpr const char* kApart = "AB BC CD DE";
  // A merged street adds up its fields, so a script must give the same total on the sum. Four
  // lines of speed 50 cost 4 * 100 = 400 with [Speed] * 2, and so does the merged 200. With 100 /
  // [Speed] they cost 4 * 2 = 8, but the merged street 0.5. The squared script would even divide
  // by zero for two lines, as 50 + 50 - 100 is 0. Scripts that differ by direction fail because
  // the merged street may run the other way.
  const CostCase cases[] = {
      {u"[Speed] * 2", u"[Speed] * 2", "ABCDE"},
      {u"[Speed] * 2", u"[Speed] * 3", kApart},
      {u"[Shape_Length] / 7", u"[Shape_Length] / 7", "ABCDE"},
      {u"100 / [Speed]", u"100 / [Speed]", kApart},
      {u"[Speed]", u"[Speed] + 0.1", kApart},
      {u"1 / ([Speed] - 100)^2", u"1 / ([Speed] - 100)^2", kApart},
      {u"[Toll]", u"[Toll]", "AB BC CDE"},
  };
  for (const auto& [along, against, expected] : cases) {
    SCOPED_TRACE(ToUtf8(against));
    DissolvedTown town("A---B---C---D---E");
    town.Set("ABCDE", u"Name", u"Main").Set("ABCDE", u"Speed", 50.0).Set("ABC", u"Toll", 2).Set("CDE", u"Toll", 0);
    // A restriction's field must be equal, and is then not added up.
    if (StringView(along) == u"[Toll]")
      AddAttribute(town, AttributeUsage::Restriction, AttributeDataType::Boolean, u"Toll");
    // In the toll case, AB and BC must keep the value 2 for the restriction, but the price would
    // need 2 + 2 = 4, so they stay apart. CD and DE have 0, which is both the common value and the
    // sum, and they merge.
    town.Definition().attributes.push_back(
        {.name = u"Price",
         .evaluators = {{u"Streets", EdgeDirection::Along, FieldEvaluator{along}},
                        {u"Streets", EdgeDirection::Against, FieldEvaluator{against}}}});
    const ToolRun run = town.Dissolve();
    ASSERT_TRUE(run.Succeeded()) << run;
    EXPECT_EQ(Streets(town), expected);
    // The message has to appear exactly when something was kept apart, so both sides of the
    // comparison must be true or both false.
    EXPECT_EQ(Said(run).find("changed the attribute Price") == std::string::npos, std::string(expected) == "ABCDE");
  }
}

// The turn enters and leaves both long streets in their middles.
TEST(Dissolve, KeepsATurnOfThreeEdges) {
  DissolvedTown town(R"(
      A---B---C---D
              |
      E---F---G---H )");
  town.Set("ABCD", u"Name", u"North").Set("EFGH", u"Name", u"South").BanTurn("BCGF");
  ASSERT_TRUE(town.Dissolve().Succeeded());
  EXPECT_EQ(Streets(town), "ABCD CG EFGH");

  // In the built output, C and G still split the long streets into edges, so the banned turn BCGF
  // now runs over A to C, C to G and G to E.
  ComPtr<INetworkQuery> elements;
  TurnElement turn;
  Must(town.BuildOutput()->OpenQuery(&elements));
  Must(elements->QueryTurn(1, &turn));
  std::string path;
  for (const EdgeElement& edge : turn.edges) {
    JunctionElement junction;
    // Both ends are written for each edge, in the order of travel, so a joint between two edges
    // shows as a doubled letter.
    for (const ElementId end : {edge.from_junction, edge.to_junction}) {
      Must(elements->QueryJunction(end, &junction));
      path += town.Junctions(PointShape(junction.point));
    }
  }
  EXPECT_EQ(path, "ACCGGE");
}

TEST(Dissolve, KeepsTheObjectIdsOfTimeZones) {
  // The Zone values are object IDs of rows in Zones. If the copied rows were numbered afresh as 1
  // and 2, the streets with 7 and 9 would point at nothing.
  DissolvedTown town("A---B---C---D");
  town.Set("ABCD", u"Name", u"Main").Set("ABC", u"Zone", 7).Set("CD", u"Zone", 9);
  AddAttribute(town, AttributeUsage::Descriptor, AttributeDataType::Integer, u"Zone");
  town.Definition().time_zone = {.attribute = u"Extra", .table = u"Zones"};
  ComPtr<ITable> zones;
  ComPtr<IInsertCursor> cursor;
  Must(town.Sources().Workspace()->CreateTable(u"Zones", {{u"ZoneName", FieldType::Text}}, &zones));
  Must(zones->OpenInsertCursor(&cursor));
  // The rows get IDs with a gap on purpose, since 1 and 2 would also come out right from a plain
  // copy.
  for (const auto& [id, name] : {std::pair(7, u"Europe/Berlin"), std::pair(9, u"Europe/London")}) {
    const ComPtr<IRowBuffer> row = zones->CreateRowBuffer();
    Must(row->SetValue(zones->FindField(u"ZoneName"), name));
    Must(cursor->InsertWithId(*row, id));
  }
  Must(cursor->Flush());
  cursor.Reset();

  ASSERT_TRUE(town.Dissolve().Succeeded());
  EXPECT_EQ(Streets(town), "ABC CD");
  EXPECT_EQ(ColumnText(*town.OutputTable(u"Zones"), u"ObjectID"), "7,9");
  EXPECT_EQ(town.BuildOutput()->Definition().time_zone, town.Definition().time_zone);
}

TEST(Dissolve, WritesTheMergedStreetItsOverridePointAndTheChangeLog) {
  // AB alone has a subtype, which does not keep it from merging, and the Kind field is missing
  // from the output. The merged street runs from E to A, so a one-way street from A to E becomes
  // TF, and its minutes are 1 + 1 + 1 + 1 = 4.
  DissolvedTown town(kMainStreet);
  UseLevels(town);
  town.Set("ABCDE", u"Name", u"Main").Set("AB", u"Kind", 1).OneWay("ABCDE");
  town.Definition().sources[0].subtype_field = u"Kind";
  town.Definition().sources[0].subtypes = {{1, u"Avenue"}};
  const ToolRun run = town.Dissolve();
  ASSERT_TRUE(run.Succeeded()) << run;
  EXPECT_EQ(run.Output(u"out_network_dataset"), town.Path(u"small.gdb/Transport/Roads"));

  const ComPtr<ITable> streets = town.OutputTable(u"Streets");
  EXPECT_EQ(ColumnText(*streets, u"Minutes"), "4,1");
  EXPECT_EQ(ColumnText(*streets, u"Oneway"), "TF,");
  EXPECT_EQ(ColumnText(*streets, u"From"), "0,null");
  EXPECT_EQ(streets->FindField(u"Kind"), kNoField);
  EXPECT_EQ(streets->Indexes().at(0).name, u"ShapeIdx");
  EXPECT_THAT(As<IFeatureClass>(streets)->ShapeFieldDef().geometry.grid_sizes, ElementsAre(std::exp(4)));
  // The columns are the old street, the new street and the two positions on the new one. Four
  // lines of equal length take a quarter each, counted from E: DE lies backwards from 0.25 to 0
  // and AB from 1 to 0.75. CF is copied whole.
  EXPECT_THAT(Rows(*town.OutputTable(u"Streets_ChangeLog")),
              ElementsAre("5 1 0.25 0", "3 1 0.5 0.25", "2 1 0.75 0.5", "1 1 1 0.75", "4 2 0 1"));

  // CF ends in the middle of the merged street, so C needs a point to join them there. B and D
  // need none, as no other line meets the street at those places.
  const std::vector<Variant> points = ColumnOf(*town.OutputTable(u"Streets_Override"), u"Shape");
  ASSERT_EQ(points.size(), 1U);
  EXPECT_EQ(town.Junctions(GeometryOf(points[0])->Coordinates()), "C");
  EXPECT_FALSE(town.BuildOutput()->Definition().FindSource(u"Streets_Override")->default_locatable);
}

// A line in two parts would need a made-up piece to join it to its neighbour.
TEST(Dissolve, KeepsLinesWithoutLengthOrInParts) {
  DissolvedTown town("A---B---C");
  // All the lines share these values, so a difference in attributes cannot be what keeps them
  // apart.
  const Town::Values values = {{u"Name", u"Main"}, {u"Oneway", u""}, {u"Minutes", 1.0}, {u"Meters", 100.0}};
  Shape in_parts = LineShape({town.At("B"), town.At("C")});
  const Coordinate aside = town.At("B");
  in_parts.AddPart(std::vector{Coordinate{aside.x, aside.y + 50}, Coordinate{aside.x + 50, aside.y + 50}});
  town.WriteFeatures({{LineShape({town.At("A"), town.At("A")}), values},
                      {Shape(), values},
                      {LineShape({town.At("A"), town.At("B")}), values},
                      {in_parts, values}},
                     u"Lines");
  town.Definition().RenameSource(u"Streets", u"Lines");
  const ToolRun run = town.Dissolve();
  ASSERT_TRUE(run.Succeeded()) << run;
  EXPECT_THAT(Rows(*town.OutputTable(u"Lines_ChangeLog")), ElementsAre("4 1 0 1", "3 2 0 1", "1 3 0 1", "2 4 0 1"));
}

// Junction points at B and C cut the first line, so a walk round the loop from A comes back to it at D.
TEST(Dissolve, TakesALineIntoItsChainOnce) {
  DissolvedTown town("A---B---C---D");
  const Town::Values values = {{u"Name", u"Main"}, {u"Oneway", u""}, {u"Minutes", 1.0}, {u"Meters", 100.0}};
  const auto below = [&](std::string_view place) { return Coordinate{town.At(place).x, town.At(place).y - 100}; };
  // The second line leaves D, runs 100 units below the first and returns to A, which closes the
  // loop.
  town.WriteFeatures({{LineShape({town.At("A"), town.At("B"), town.At("C"), town.At("D")}), values},
                      {LineShape({town.At("D"), below("D"), below("A"), town.At("A")}), values}},
                     u"Lines");
  town.WriteFeatures({{PointShape(town.At("B"))}, {PointShape(town.At("C"))}}, u"Gates");
  town.Definition().RenameSource(u"Streets", u"Lines");
  town.Definition().sources.push_back({.name = u"Gates", .type = SourceType::Junction});
  const ToolRun run = town.Dissolve();
  ASSERT_TRUE(run.Succeeded()) << run;
  // One log row for each line shows that none was taken twice.
  EXPECT_THAT(Rows(*town.OutputTable(u"Lines_ChangeLog")), ElementsAre("1 1 0 1", "2 2 0 1"));
}

TEST(Dissolve, HeedsTheUsersSettings) {
  DissolvedTown town(kMainStreet);
  UseLevels(town);
  town.Set("ABCDE", u"Name", u"Main").Set("CF", u"From", 1).Set("AB", u"Minutes", 3.0);
  constexpr StringView kKey = u"Software\\VUMO\\Geodatabase\\NetworkDataset";
  // Both settings have to be stored before the tool runs. The first asks for a log of overpasses.
  // The second lets AB at 3.0 minutes join BC at 1.0, although a smaller difference kept lines
  // apart in the merge test.
  registry::SetValue(registry::Root::CurrentUser, kKey, u"DissolveNetworkOverpassLogFilePath", town.Path(u"log.txt"));
  registry::SetValue(registry::Root::CurrentUser, kKey, u"DissolveSummationTimeUnitsMaxErrorInMinutes", u"1.5");
  Must(registry::Flush());
  ASSERT_TRUE(town.Dissolve().Succeeded());

  // The street is still cut at C, where CF starts on level 1. That is also the single point in the
  // log, written as x and y with six decimals.
  EXPECT_EQ(Streets(town), "ABC CDE CF");
  std::string log;
  Must(ReadFile(town.Path(u"log.txt"), &log));
  EXPECT_EQ(log, "500300.000000,5499950.000000\n");
}

// The merged street runs from E to A, so AB (street 1) lies backwards on it from 1 to 0.75.
TEST(Dissolve, PointsSignpostsAndLandmarksAtTheMergedStreets) {
  DissolvedTown town(kMainStreet);
  town.Set("ABCDE", u"Name", u"Main");
  town.WriteFeatures({{LineShape({town.At("A"), town.At("B")}), {{u"Text", u"Exit"}}}}, u"Signs");
  // A position p on AB becomes 1 - p / 4 on the merged street, so 0.25 becomes 0.9375 and 0.75
  // becomes 0.8125. For the three rows on AB the higher position comes first, even where the row
  // ran from 0.75 to 0.25. The value -1 is no position and is kept. Street 4 becomes 2, and an ID
  // that names no street becomes 0 with its positions unchanged.
  WriteStretches(
      town, u"SignStreets", {{u"SignpostID"}},
      {{1, 0.0, 1.0, 1}, {1, 0.75, 0.25, 1}, {1, -1.0, 0.5, 1}, {4, 0.25, 0.5, 1}, {2'000'000'000, 0.0, 1.0, 1}});
  // BC lies from 0.75 to 0.5 on the merged street, and unlike signposts these rows keep their
  // direction. The branch also names an edge: street 4 becomes 2 together with the new class ID,
  // but a branch whose class is 0 stays as it is.
  WriteStretches(town, u"Splits", {{u"Branch0FCID"}, {u"Branch0FID"}}, {{2, 0.0, 1.0, 7, 4}, {2, 1.0, 0.0, 0, 4}});
  WriteStretches(town, u"Sights", {}, {{1, 0.5, 0.5}});
  town.Definition().sources[0].directions->landmarks = {{u"Sights", false}};
  town.Definition().directions->signpost_features = u"Signs";
  town.Definition().directions->signpost_streets_table = u"SignStreets";
  town.Definition().directions->road_splits_table = u"Splits";
  const ToolRun run = town.Dissolve();
  ASSERT_TRUE(run.Succeeded()) << run;

  const std::string street_class = std::to_string(town.OutputTable(u"Streets")->ClassId());
  EXPECT_EQ(ColumnText(*town.OutputTable(u"Signs"), u"Text"), "Exit");
  EXPECT_THAT(Rows(*town.OutputTable(u"SignStreets")),
              ElementsAre("1 1 0.75 1", "1 0.9375 0.8125 1", "1 0.875 -1 1", "2 0.25 0.5 1", "0 0 1 1"));
  EXPECT_THAT(Rows(*town.OutputTable(u"Splits")), ElementsAre("1 0.75 0.5 " + street_class + " 2", "1 0.5 0.75 0 4"));
  EXPECT_THAT(Rows(*town.OutputTable(u"Sights")), ElementsAre("1 0.875 0.875"));
  EXPECT_EQ(town.OutputTable(u"SignStreets")->Indexes().size(), 3U);
}

TEST(Dissolve, CopiesSpatialLandmarksWhenNothingElseNamesEdges) {
  DissolvedTown town(kMainStreet);
  town.WriteFeatures({{PointShape(town.At("B")), {{u"Name", u"Tower"}}}}, u"Sights");
  NetworkDefinition& network = town.Definition();
  network.sources[0].directions->landmarks = {{u"Sights", true}};
  // The turn source is last in the list. Its evaluators are removed too, or the attributes would
  // still name a source that is gone.
  network.sources.pop_back();
  for (NetworkAttribute& attribute : network.attributes)
    std::erase_if(attribute.evaluators, [](const SourceEvaluator& entry) { return entry.source == u"Turns"; });
  ASSERT_TRUE(town.Dissolve().Succeeded());
  EXPECT_EQ(ColumnText(*town.OutputTable(u"Sights"), u"Name"), "Tower");
}

TEST(Dissolve, JoinsTrafficRowsThatAgreeAndCutsTheStreetWhereTheyDoNot) {
  DissolvedTown town("A---B---C---D---E");
  town.Set("ABCDE", u"Name", u"Main");
  WriteStretches(town, u"Profiles", {}, {{9, 0.0, 1.0}});
  // AB and BC share profile 7, so they become one row from 1 to 0.5 with the times added, 1 + 2 =
  // 3. CD and DE share 8 and give 0.5 to 0 with 4 + 8 = 12. The profile changes at C, where the
  // output gets its one override point.
  WriteStretches(town, u"Speeds", {{u"Time", FieldType::Double}, {u"Monday"}},
                 {{1, 0.0, 1.0, 1.0, 7}, {2, 0.25, 0.5, 2.0, 7}, {3, 0.0, 1.0, 4.0, 8}, {4, 0.0, 1.0, 8.0, 8}});
  // These rows run against their lines, so on the merged street they run upwards: BC from 0.5 to
  // 0.75 and AB from 0.75 to 1, joined as 0.5 to 1.
  WriteStretches(town, u"Codes", {{u"Code", FieldType::Text}}, {{2, 1.0, 0.0, u"x"}, {1, 1.0, 0.0, u"x"}});
  town.Definition().traffic = {HistoricalTraffic{u"Profiles", u"Speeds", u"Time", u"", {u"Monday"}},
                               LiveTraffic{u"Codes", u"Code"}};
  const ToolRun run = town.Dissolve();
  ASSERT_TRUE(run.Succeeded()) << run;

  EXPECT_EQ(Streets(town), "ABCDE");
  EXPECT_THAT(Rows(*town.OutputTable(u"Speeds")), UnorderedElementsAre("1 1 0.5 3 7", "1 0.5 0 12 8"));
  EXPECT_THAT(Rows(*town.OutputTable(u"Codes")), ElementsAre("1 0.5 1 x"));
  EXPECT_THAT(Rows(*town.OutputTable(u"Profiles")), ElementsAre("9 0 1"));
  EXPECT_EQ(ColumnText(*town.OutputTable(u"Streets_Override"), u"OID"), "1");
}

TEST(Dissolve, SaysWhyItRefusesAndLeavesTheOutputAsItWas) {
  // Makes a change that puts a table of the given name into the output, to collide with one that
  // the tool wants to write.
  const auto occupy = [](const char16_t* name) {
    return [name](DissolvedTown& town) {
      ComPtr<ITable> table;
      Must(town.Output().CreateTable(name, {{u"Mine"}}, &table));
    };
  };
  const Case cases[] = {
      {"The feature class \"Streets\" already exists", occupy(u"Streets")},
      {"The table \"Streets_ChangeLog\" already exists", occupy(u"Streets_ChangeLog")},
      {"The table \"Notes\" already exists",
       [&](DissolvedTown& town) {
         ComPtr<ITable> table;
         Must(town.Sources().Workspace()->CreateTable(u"Notes", {{u"Text", FieldType::Text}}, &table));
         occupy(u"Notes")(town);
       }},
      {"any vertex", [](Town& town) { town.Definition().sources[0].edge_connectivity = EdgeConnectivity::AnyVertex; }},
      {"exactly one edge source",
       [](Town& town) {
         town.WriteFeatures({{LineShape({town.At("A"), town.At("F")})}}, u"Paths");
         town.Definition().sources.push_back({.name = u"Paths"});
       }},
      {"Dissolve the original network",
       [](Town& town) {
         town.WriteFeatures({{PointShape(town.At("B"))}}, u"Streets_Override");
         town.Definition().sources.push_back({.name = u"Streets_Override", .type = SourceType::Junction});
       }},
      {"system-managed",
       [](Town& town) { AddAttribute(town, AttributeUsage::Descriptor, AttributeDataType::Integer, u"ObjectID"); }},
      {"elevation field To",
       [](Town& town) { UseLevels(town), town.Definition().sources[0].directions->admin_area_field = u"From"; }},
      // The copy of the join table gets its unique index, which the rows of the merged street cannot both pass.
      {"UNIQUE constraint failed: Speeds.EdgeFID",
       [](Town& town) {
         town.Set("ABCDE", u"Name", u"Main");
         WriteStretches(town, u"Profiles", {}, {{9, 0.0, 1.0}});
         // The profiles 7 and 8 differ, so the two rows cannot be joined, and both would name the
         // same merged street.
         WriteStretches(town, u"Speeds", {{u"Monday"}}, {{1, 0.0, 1.0, 7}, {2, 0.0, 1.0, 8}});
         ComPtr<ITable> speeds;
         Must(town.Sources().Workspace()->OpenTable(u"Speeds", &speeds));
         Must(speeds->AddIndex({.name = u"OnePerEdge", .fields = {u"EdgeFID"}, .unique = true}));
         town.Definition().traffic = {HistoricalTraffic{u"Profiles", u"Speeds", u"", u"", {u"Monday"}}};
       }},
      {"Sights has no field EdgeFID",
       [](Town& town) {
         WriteStretches(town, u"Codes", {}, {{1, 0.0, 1.0}});
         // These points have no edge fields, while the flag `false` below declares a landmark
         // table that names its edges.
         town.WriteFeatures({{PointShape(town.At("B"))}}, u"Sights");
         town.Definition().traffic = {.live = LiveTraffic{u"Codes"}};
         town.Definition().sources[0].directions->landmarks = {{u"Sights", false}};
       }},
  };
  for (const Case& test : cases) {
    DissolvedTown town(kMainStreet);
    test.change(town);
    // The contents are taken after the change, because `occupy` itself adds a table that must
    // still be there afterwards.
    const std::string held = Holdings(town.Output());
    const ToolRun run = town.Dissolve();
    EXPECT_FALSE(run.Succeeded());
    EXPECT_THAT(Said(run), HasSubstr(test.expected));
    EXPECT_EQ(Holdings(town.Output()), held) << test.expected;
  }
}

TEST(Dissolve, LeavesNothingBehindWheneverItIsCancelled) {
  // Lets a given number of polls pass and then asks the tool to stop. With 0 the very first poll
  // cancels.
  struct Impatient final : ComObject<ITrackCancel> {
    explicit Impatient(int polls) : polls_left(polls) {}
    bool Continue() override { return polls_left-- > 0; }
    void Cancel() override { polls_left = 0; }
    ComPtr<IStepProgressor> Progressor() override { return nullptr; }
    int polls_left;
  };

  DissolvedTown town(kMainStreet);
  int polls = 0;
  // Each round cancels one poll later than the last, until a run gets through. The rounds share
  // one output, so it has to be empty after each cancelled run.
  for (; town.Dissolve(MakeObject<Impatient>(polls).Get()).outcome == ToolOutcome::Cancelled; ++polls)
    ASSERT_TRUE(town.Output().Contents().empty()) << polls;
  // A tool that hardly polled would end the loop early and leave most of its work untested.
  EXPECT_GT(polls, 8);
  EXPECT_EQ(Streets(town), "AB BC CD CF DE");
}

}  // namespace
}  // namespace trellion
