/*
 * Solves routes in drawn towns and compares the wording of the driving directions, then the
 * documents, feature classes and tables made from them. The first tests look at the bare
 * instruction texts, which Instructions gathers after solving a route afresh on each call, so the
 * town may be changed between calls. The tests on SolvedDirections share one solved route with a
 * time window, and turn it into text, a page, points, lines and a summary without solving again.
 */
#include "host/api/directions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/api/xsl_transformer.h"
#include "platform/activation.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using namespace analysis_class;
using testing::ElementsAre;
using testing::HasSubstr;

/// The instructions between the first stop and the last.
std::vector<std::string> Instructions(Town& town, std::initializer_list<std::string_view> stops) {
  TownAnalysis analysis(town, clsid::kRouteSolver);
  analysis.AddAll(kStops, stops);
  Must(analysis.Solve());
  std::vector<RouteDirections> routes;
  Must(analysis.Context().DirectionsAgent()->Generate(analysis.Context(), {}, nullptr, &routes));
  std::vector<std::string> texts;
  // The events of an item, such as entering an area, follow the item's own text, so they stand in
  // the list where the driver meets them. Of several routes only the first is read.
  for (const DirectionsItem& item : routes.at(0).items) {
    texts.push_back(ToUtf8(item.text));
    for (const DirectionsEvent& event : item.events) texts.push_back(ToUtf8(event.texts.at(0).text));
  }
  // The first text is the start and the last the arrival. Both must be there, as the iterators
  // would cross if the route had fewer than two texts.
  return {texts.begin() + 1, texts.end() - 1};
}

TEST(Directions, SpeakOnlyWhereADriverMustAct) {
  Town town(R"(
      A---B---C---D---K
          |       | \
          E---F   G   H
          |
          J )");
  // Set gives the value to each street along the letters, so "BEF" names BE and EF. Streets left
  // out keep their two letters as their name, hence "onto DK" and "onto DH" below.
  town.Set("ABCD", u"Name", u"High Street").Set("BEF", u"Name", u"Mill Lane").Set("DG", u"Name", u"");
  town.Set("CDK", u"Area", u"Eastham").Definition().sources[0].directions->admin_area_field = u"Area";

  // Nothing is said at B, where High Street simply goes on. The area begins at C without a change
  // of name, and at D the name changes though the road runs straight.
  EXPECT_THAT(Instructions(town, {"A", "K"}),
              ElementsAre("Go east on High Street", "Entering Eastham", "Continue onto DK"));
  EXPECT_THAT(Instructions(town, {"A", "F"}),
              ElementsAre("Go east on High Street", "Turn right onto Mill Lane", "Turn left to stay on Mill Lane"));
  EXPECT_THAT(Instructions(town, {"C", "H"}), ElementsAre("Go east on High Street", "Bear right onto DH"));
  // Driving northwest and then south turns 135 degrees to the left, which is a sharp turn. DG has
  // an empty name, so the instruction ends without "onto".
  EXPECT_THAT(Instructions(town, {"H", "G"}), ElementsAre("Go northwest on DH", "Turn sharp left"));
  // With the turn from AB into BE banned, the route has to pass B, turn round on High Street and
  // enter BE from the other side.
  town.BanTurn("ABE");
  EXPECT_THAT(Instructions(town, {"A", "E"}), testing::Contains("Make a U-turn and go back along High Street"));
}

TEST(Directions, PassAStretchWithoutANameInSilence) {
  Town town(R"(
      A---B---C---D---E
          |       |
          F       G )");
  // The later Set replaces the name on BC alone, which leaves High Street interrupted for one
  // block.
  town.Set("ABCDE", u"Name", u"High Street").Set("BC", u"Name", u"").Set("DG", u"Name", u"Mill Lane");
  EXPECT_THAT(Instructions(town, {"A", "E"}), ElementsAre("Go east on High Street"));
  EXPECT_THAT(Instructions(town, {"A", "G"}), ElementsAre("Go east on High Street", "Turn right onto Mill Lane"));
  // Now the names on either side of the blank block differ, so the change has to be told once CD
  // begins, and again at D where High Street resumes.
  town.Set("CD", u"Name", u"Low Street");
  EXPECT_THAT(Instructions(town, {"A", "E"}),
              ElementsAre("Go east on High Street", "Continue onto Low Street", "Continue onto High Street"));
}

TEST(Directions, CountTheExitsOfARoundabout) {
  Town town(R"(
      A---B---C---D
          |   |
      E---F---G---H )");
  // The ring runs B, F, G, C and back to B. EF leads only into it, so F is no exit: coming from A,
  // the way to H is the first and CD the second.
  town.OneWay("BFGCB").Set("BFGCB", u"Class", 5).OneWay("EF");
  town.Definition().attributes.push_back(
      {.name = u"RoadClass",
       .usage = AttributeUsage::Descriptor,
       .evaluators = {{u"Streets", EdgeDirection::Both, FieldEvaluator{u"[Class]"}}}});
  town.Definition().directions->road_class_attribute = u"RoadClass";
  EXPECT_THAT(Instructions(town, {"A", "D"}),
              ElementsAre("Go east on AB", "At the roundabout, take the 2nd exit onto CD"));
  // This stop lies on the ring itself, so the route never leaves it and there is no exit to count.
  EXPECT_THAT(Instructions(town, {"A", "GC"}), ElementsAre("Go east on AB", "Enter the roundabout"));
}

class SolvedDirections : public testing::Test {
 protected:
  // The drive of 12 minutes from 08:00 reaches B at 08:12. The window opens at 08:20, which makes
  // a wait of 8 minutes, and 5 minutes of service end at 08:25. One more minute brings the route
  // to C at 08:26, 26 minutes in all.
  SolvedDirections() {
    analysis_.Add(kStops, "A", {{u"Name", u"Tom & Co"}});
    analysis_.Add(kStops, "B", {{u"TimeWindowStart", ParseIsoDate(u"08:20")}, {u"Attr_Minutes", 5}});
    analysis_.Add(kStops, "C");
    analysis_.Own<RouteSettings>() = {.use_time_windows = true, .start_time = ParseIsoDate(u"2030-01-07T08:00")};
    Must(analysis_.Solve());
  }

  DirectionsSettings& Settings() { return analysis_.Context().DirectionsAgent()->Settings(); }

  // The document is generated from the current settings, so a test can change them and call this
  // again. The transformer writes to a file, which each call reads back and the next one
  // overwrites.
  std::string Styled(StringView stylesheet) {
    std::string document;
    Must(analysis_.Context().DirectionsAgent()->GenerateDocument(analysis_.Context(), {}, nullptr, &document));
    const String output = JoinPath(town_.Folder(), u"directions");
    Must(Create<IXslTransformer>(clsid::kXslTransformer)
             ->Transform(document, JoinPath(LibraryFolder(), stylesheet), output));
    Must(ReadFile(output, &document));
    return document;
  }

  Town town_{"A-----------------------------------------------B---C"};
  TownAnalysis analysis_{town_, clsid::kRouteSolver};
};

TEST_F(SolvedDirections, ReadAsTextAndAsAPage) {
  EXPECT_EQ(Styled(kPlainTextStylesheet), R"(Route: Tom & Co - C

   1. 08:00  Start at Tom & Co
   2. 08:00  Go east on AB (1.2 km, 12 min)
   3. 08:12  Arrive at B
        Open from 08:20
        Wait 8 min
        Stay 5 min
   4. 08:25  Leave B
   5. 08:25  Go east on BC (100 m, 1 min)
   6. 08:26  Finish at C

Total: 1.3 km, 26 min
)");
  // The ampersand in the stop's name appears as it is in plain text, but must be escaped in the
  // page.
  EXPECT_THAT(Styled(kHtmlStylesheet), HasSubstr("Start at Tom &amp; Co"));

  // Assigning a whole new value also returns the members not named here to their defaults. The 1.2
  // km are 0.75 miles, shown as 0.7, and without times the clock and the minutes disappear from
  // the line.
  Settings() = {.length_units = NetworkUnits::Miles, .report_time = false, .style_name = String(kWalkingStyle)};
  EXPECT_THAT(Styled(kPlainTextStylesheet), HasSubstr("2. Walk east on AB (0.7 mi)\n"));
}

TEST_F(SolvedDirections, FillPointsLinesAndATable) {
  const auto features = Create<IDirectionsFeatureWriter>(clsid::kDirectionsFeatureWriter);
  const auto summaries = Create<IDirectionsTableWriter>(clsid::kDirectionsTableWriter);
  DirectionsFeatureJob job;
  ComPtr<ITable> table;
  // Prepare fills the job, CreateClasses adds the two feature classes to it, and Generate writes
  // their rows. The summary is then made from the points, so it has to come last.
  Must(features->Prepare(analysis_.Context(), &job));
  Must(features->CreateClasses(town_.Sources(), u"Points", u"Lines", &job));
  Must(features->Generate(job, nullptr));
  Must(summaries->CreateTable(town_.Sources(), u"Summary", &table));
  Must(summaries->Generate(*job.points, *table, nullptr));

  // One point stands for each of the six numbered instructions. The two drives belong to no stop
  // and have -1, and they alone have lines, which refer to points 2 and 5.
  EXPECT_THAT(NumbersOf(*job.points, u"StopID"), ElementsAre(1, -1, 2, 2, -1, 3));
  EXPECT_THAT(NumbersOf(*job.lines, u"DirectionPointID"), ElementsAre(2, 5));
  EXPECT_THAT(NumbersOf(*job.lines, u"Meters"), ElementsAre(1200, 100));
  EXPECT_THAT(ToUtf8(ColumnOf(*table, u"Text").at(0).Text()), HasSubstr("\n6. Finish at C"));

  // Points that name no route make up route 0.
  ComPtr<ITable> loose;
  // The table has nothing but an object id and a text, so the writer must manage without a field
  // for the route.
  Must(town_.Sources().CreateTable(u"Loose", {ObjectIdField(), {u"Text", FieldType::Text}}, &loose));
  ComPtr<IInsertCursor> cursor;
  Must(loose->OpenInsertCursor(&cursor));
  for (const char16_t* text : {u"Go", u"Stop"}) {
    const ComPtr<IRowBuffer> point = loose->CreateRowBuffer();
    Must(point->SetValue(loose->FindField(u"Text"), String(text)));
    Must(cursor->Insert(*point));
  }
  // The rows are flushed before the summary reads the table, as an insert cursor may still hold
  // them back.
  Must(cursor->Flush());
  Must(summaries->CreateTable(town_.Sources(), u"LooseSummary", &table));
  Must(summaries->Generate(*loose, *table, nullptr));
  EXPECT_THAT(NumbersOf(*table, u"RouteID"), ElementsAre(0));
  EXPECT_EQ(ToUtf8(ColumnOf(*table, u"Text").at(0).Text()), "1. Go\n2. Stop");
}

}  // namespace
}  // namespace trellion
