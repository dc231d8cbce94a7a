/*
 * Solves small towns with the service area solver and probes the results at chosen places: which
 * polygons hold a point, and where the lines end along a street. AreaAnalysis hands over settings
 * and facilities, and its NamesAt turns the polygons at a point into one text, so that a single
 * comparison covers rings, overlaps and merging. Streets take one minute per 100 meters, which
 * lets a cutoff be read as a place on the drawing. Settings can change between solves; a later
 * solve replaces the rows of the one before, unless its settings are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/api/traversal.h"
#include "host/geometry/polygons.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using namespace analysis_class;
using testing::ElementsAre;

constexpr std::string_view kAvenue = "A---B---C---D---E---F";

class AreaAnalysis : public TownAnalysis {
 public:
  AreaAnalysis(Town& town, const ServiceAreaSettings& settings, std::initializer_list<std::string_view> facilities)
      : TownAnalysis(town, clsid::kServiceAreaSolver) {
    Own<ServiceAreaSettings>() = settings;
    AddAll(kFacilities, facilities);
  }

  /// The names of the polygons that hold a point.
  std::string NamesAt(const Coordinate& point) {
    // Shapes and names are read in the same order of rows, so one index serves both. The names
    // found keep that order, which the expected texts rely on, and a point outside every polygon
    // gives an empty text.
    const std::vector<Shape> shapes = Shapes(kServiceAreaPolygons);
    const std::vector<Variant> names = Column(kServiceAreaPolygons, u"Name");
    StringArray found;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      // Checks each polygon, not just those that hold the point, so every probe also tests that
      // the whole output is valid.
      EXPECT_TRUE(IsValidPolygon(shapes[i]));
      if (Contains(shapes[i], point)) found.push_back(names[i].ToText());
    }
    return ToUtf8(Join(found, u", "));
  }
};

TEST(ServiceAreaSolver, NestsSplitsAndMergesPolygons) {
  Town town(kAvenue);
  // The larger break comes first here, yet the rings still come out as 0 - 1 and 1 - 3.5.
  const std::vector<double> breaks{3.5, 1};
  // The middle of AB is 0.5 minutes from A and 4.5 from F, so A alone reaches it. C is 2 minutes
  // from A and 3 from F: both reach it within 3.5, and without overlap it goes to A, the nearer.
  // Without rings each polygon starts at 0, so a place near A lies in two of them. Merged polygons
  // belong to no single facility and lose its name.
  const struct {
    ServiceAreaSettings settings;
    std::string near_a;
    std::string near_c;
  } cases[] = {
      {{.breaks = breaks}, "A: 0 - 1", "A: 1 - 3.5, F: 1 - 3.5"},
      {{.breaks = breaks, .rings = false}, "A: 0 - 3.5, A: 0 - 1", "A: 0 - 3.5, F: 0 - 3.5"},
      {{.breaks = breaks, .overlap_polygons = false}, "A: 0 - 1", "A: 1 - 3.5"},
      {{.breaks = breaks, .merge_polygons = true}, "0 - 1", "1 - 3.5"},
      {{.breaks = breaks, .rings = false, .merge_polygons = true, .overlap_polygons = false},
       "0 - 3.5, 0 - 1",
       "0 - 3.5"},
      {{.breaks = breaks, .polygons = PolygonDetail::None}, "", ""},
      {{.breaks = breaks, .excluded_sources = {u"streets"}}, "", ""},
  };
  for (const auto& [settings, near_a, near_c] : cases) {
    AreaAnalysis analysis(town, settings, {"A", "F"});
    Must(analysis.Solve());
    EXPECT_EQ(analysis.NamesAt(town.At("AB")), near_a);
    EXPECT_EQ(analysis.NamesAt(town.At("C")), near_c);
    // An analysis that can draw no polygon says why.
    EXPECT_EQ(analysis.Messages().Messages().size(), near_a.empty() ? 1U : 0U);
  }
}

TEST(ServiceAreaSolver, CoversTheGroundNearestToWhatItReaches) {
  Town town(R"(
      A---B---C---D
      |           |
      E   X---Y   F )");
  // Open from A to E only, so E is reached from the facility but cannot get to it.
  town.OneWay("AE");
  const auto north_of_b = [&](double meters) { return Coordinate{town.At("B").x, town.At("B").y + meters}; };
  const std::vector<double> breaks{2.5};
  // By default the ground is covered up to 100 meters from a reached street, so 90 north of B is
  // inside and 110 is not. To the south, XY runs 100 meters away and is not reached, so the ground
  // beyond 50 meters is nearer to it and stays outside. A trim of 100 feet is about 30 meters,
  // between 25 and 35. Untrimmed polygons reach further out but still leave XY alone.
  const struct {
    ServiceAreaSettings settings;
    Coordinate inside;
    Coordinate outside;
  } cases[] = {
      {{.breaks = breaks}, north_of_b(90), north_of_b(110)},
      {{.breaks = breaks}, north_of_b(-40), north_of_b(-60)},
      {{.breaks = breaks, .polygons = PolygonDetail::Detailed}, town.At("CD", 0.499), town.At("CD", 0.55)},
      {{.breaks = breaks, .trim_distance = {100, LinearUnits::Feet}}, north_of_b(25), north_of_b(35)},
      {{.breaks = breaks, .trim_polygons = false}, north_of_b(150), town.At("XY")},
      {{.breaks = breaks}, town.At("E"), town.At("F")},
      {{.direction = TravelDirection::ToFacilities, .breaks = breaks}, town.At("C"), town.At("E")},
  };
  for (const auto& one : cases) {
    AreaAnalysis analysis(town, one.settings, {"A"});
    Must(analysis.Solve());
    // The loop variable is a reference into the array, so subtracting its start gives the index of
    // the case. A copy would break this.
    EXPECT_EQ(analysis.NamesAt(one.inside), "A: 0 - 2.5") << "case " << &one - cases;
    EXPECT_EQ(analysis.NamesAt(one.outside), "") << "case " << &one - cases;
  }
}

TEST(ServiceAreaSolver, TakesBreaksAndCostsFromTheRows) {
  Town town(kAvenue);
  AreaAnalysis analysis(town, {.breaks = {1}, .merge_polygons = true}, {"A"});
  // The row's own breaks replace the 1 of the settings. The 0.5 minutes are spent before leaving
  // F, so 1.5 minutes of driving remain of the larger break.
  analysis.Add(kFacilities, "F", {{u"Breaks_Minutes", u"2; 1"}, {u"Attr_Minutes", 0.5}});
  analysis.Add(kFacilities, "C", {{u"Breaks_Minutes", u"soon"}});
  // Its cost of 2 already exceeds the break of 1, so this facility reaches nothing and gets status
  // 5, while the unreadable breaks of the row before give status 4.
  analysis.Add(kFacilities, "C", {{u"Attr_Minutes", 2.0}});
  Must(analysis.Solve());

  EXPECT_TRUE(analysis.WasPartial());
  EXPECT_THAT(analysis.Numbers(kFacilities, u"Status"), ElementsAre(0, 0, 4, 5));
  EXPECT_THAT(analysis.MessageTexts(),
              testing::HasSubstr("Row 3 (\"C\") of Facilities has the Breaks_Minutes soon, "
                                 "which must be numbers above zero parted by blanks or semicolons."));
  EXPECT_THAT(analysis.Numbers(kServiceAreaPolygons, u"UpperCutoff"), ElementsAre(2, 1));
  EXPECT_EQ(analysis.NamesAt(town.At("AB")), "0 - 1");
  // This place is 0.2 minutes from F, 0.7 with the facility's cost. E comes to 1.5 and falls in
  // the outer ring, and D to 2.5, beyond both breaks.
  EXPECT_EQ(analysis.NamesAt(town.At("EF", 0.8)), "0 - 1");
  EXPECT_EQ(analysis.NamesAt(town.At("E")), "1 - 2");
  EXPECT_EQ(analysis.NamesAt(town.At("D")), "");

  // The element type of the list is deduced from the first entry, so that one has to be spelled
  // out. The four fail for having no breaks, a negative break, an empty trim distance and an
  // unknown source.
  for (const ServiceAreaSettings& unusable : {ServiceAreaSettings{},
                                              {.breaks = {-1}},
                                              {.breaks = {1}, .trim_distance = {}},
                                              {.breaks = {1}, .excluded_sources = {u"Rails"}}}) {
    analysis.Own<ServiceAreaSettings>() = unusable;
    EXPECT_EQ(analysis.Solve(), solve_error::kInvalidInput);
    // A solve that is refused leaves what the last one found.
    EXPECT_THAT(analysis.Numbers(kServiceAreaPolygons, u"UpperCutoff"), ElementsAre(2, 1));
  }
}

TEST(ServiceAreaSolver, SplitsAndSharesLines) {
  Town town("A---B---C");
  // From each end the cutoff of 1.5 reaches one whole street and half of the next. Splitting at
  // 0.5 adds an end at 50 meters. Without overlap the facilities meet at B, so each keeps one line
  // of 100 meters and two edges are traversed instead of four.
  const struct {
    bool overlap;
    bool split;
    std::vector<double> end_meters;
    std::size_t traversed;
  } cases[] = {
      {true, true, {50, 100, 150, 50, 100, 150}, 4},
      {true, false, {100, 150, 100, 150}, 4},
      {false, false, {100, 100}, 2},
  };
  for (const auto& [overlap, split, end_meters, traversed] : cases) {
    AreaAnalysis analysis(town,
                          {.breaks = {0.5, 1.5},
                           .polygons = PolygonDetail::None,
                           .line_shape = LineShapeCode::AlongNetworkWithMeasures,
                           .overlap_lines = overlap,
                           .split_lines_at_breaks = split,
                           .include_source_fields = overlap},
                          {"A", "C"});
    analysis.Settings().accumulators = {u"Meters"};
    Must(analysis.Solve());

    const std::vector<double> ends = analysis.Numbers(kServiceAreaLines, u"End_Meters");
    EXPECT_THAT(ends, testing::UnorderedElementsAreArray(end_meters));
    // Without the source fields the column is still there but holds -1.
    EXPECT_EQ(analysis.Numbers(kServiceAreaLines, u"SourceOID").at(0), overlap ? town.StreetId("AB") : -1);
    const Coordinate end = analysis.Shapes(kServiceAreaLines).at(0).points.back();
    // Works because the first line starts at A and the streets run due east, so the distance in x
    // is the length travelled. At 100 meters a minute, the measure is that length over 100.
    EXPECT_DOUBLE_EQ(end.x - town.At("A").x, ends.at(0));
    EXPECT_DOUBLE_EQ(end.m, ends.at(0) / 100);
    ComPtr<ITable> edges;
    Must(As<ITraversalResult>(analysis.Context().Result())->Elements(ElementType::Edge, nullptr, &edges));
    EXPECT_EQ(NumbersOf(*edges, u"Cumul_Minutes").size(), traversed);
  }
}

/// A line of a service area by its facility, its positions along its street and its last measure.
struct Line {
  double facility, from, to, end;
  // Compares doubles exactly, and the expected lines hold six decimals, so a third must come back
  // as 0.333333.
  bool operator==(const Line&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << line.facility << ": " << line.from << " to " << line.to << " ending at " << line.end;
  }
};

// Each place of a street is reached by the path that is preferred there, from either end or from another facility, and
// only as far as that path's minutes are within the cutoff.
TEST(ServiceAreaSolver, ReachesEachPlaceByThePreferredPath) {
  Town town(R"(
      C---A---B
      |       |
      F-------D )");
  town.OneWay("BA");
  // At a strength of 1 the one-way rule adds no weight: 2 + x stays below 4 - x all the way, so
  // one line runs from A to B. At -1 the street is closed against its direction, which leaves the
  // line from B. From C and D at strength 1, 1 + x equals 2 - x at the middle.
  const struct {
    std::initializer_list<std::string_view> facilities;
    bool overlap;
    Variant strength;
    std::vector<Line> lines;
  } cases[] = {
      // From F, the place x of the way from A to B weighs 2 + 5x from A, against the one-way street, and 4 - x from B,
      // which is preferred beyond a third of the way but takes more than 3.5 minutes short of half way.
      {{"F"}, true, 5.0, {{1, 0, 0.333333, 2.333333}, {1, 1, 0.5, 3.5}}},
      {{"F"}, true, 1.0, {{1, 0, 1, 3}}},
      {{"F"}, true, -1.0, {{1, 1, 0.5, 3.5}}},
      // From C it weighs 1 + 5x, and from D 2 - x.
      {{"C", "D"}, false, 5.0, {{1, 0, 0.166667, 1.166667}, {2, 1, 0.166667, 1.833333}}},
      {{"C", "D"}, false, 1.0, {{1, 0, 0.5, 1.5}, {2, 1, 0.5, 1.5}}},
  };
  for (const auto& [facilities, overlap, strength, lines] : cases) {
    SCOPED_TRACE(testing::Message() << facilities.size() << " facilities, strength " << ToUtf8(strength.ToText()));
    AreaAnalysis analysis(town,
                          {.breaks = {3.5},
                           .polygons = PolygonDetail::None,
                           .line_shape = LineShapeCode::AlongNetwork,
                           .overlap_lines = overlap},
                          facilities);
    analysis.Settings().FindAttributeParameter(u"Oneway", u"Strength")->value = strength;
    Must(analysis.Solve());

    std::vector<Line> found;
    const std::vector<double> streets = analysis.Numbers(kServiceAreaLines, u"SourceOID");
    const std::vector<double> ids = analysis.Numbers(kServiceAreaLines, u"FacilityID");
    const std::vector<double> froms = analysis.Numbers(kServiceAreaLines, u"FromPosition");
    const std::vector<double> tos = analysis.Numbers(kServiceAreaLines, u"ToPosition");
    const std::vector<double> ends = analysis.Numbers(kServiceAreaLines, u"End_Minutes");
    // Matches on SourceOID, so it depends on the source fields being written by default; with -1
    // in that column no line would be found.
    for (std::size_t i = 0; i < streets.size(); ++i)
      if (streets[i] == town.StreetId("AB")) found.push_back({ids[i], froms[i], tos[i], ends[i]});
    // Sorting by facility and starting position makes the comparison independent of the order of
    // the rows.
    std::ranges::sort(found, {}, [](const Line& line) { return std::pair(line.facility, line.from); });
    EXPECT_EQ(found, lines);
  }
}

TEST(ServiceAreaSolver, ReplacesTheOutputsOfTheSolveBefore) {
  Town town(kAvenue);
  AreaAnalysis analysis(town, {.breaks = {2.5}, .line_shape = LineShapeCode::AlongNetwork}, {"A", "F"});
  Must(analysis.Solve());
  // The first solve must leave more than two lines, or rows left over from it could not be told
  // from those of the second.
  ASSERT_GT(analysis.Numbers(kServiceAreaLines, u"ObjectID").size(), 2);

  analysis.Own<ServiceAreaSettings>().breaks = {0.5};
  Must(analysis.Solve());
  // Numbering starts again at 1. Each facility now reaches half of one street, so two lines are
  // left.
  EXPECT_THAT(analysis.Numbers(kServiceAreaLines, u"ObjectID"), ElementsAre(1, 2));
  EXPECT_THAT(analysis.Numbers(kServiceAreaLines, u"End_Minutes"), ElementsAre(0.5, 0.5));
  EXPECT_THAT(analysis.Numbers(kServiceAreaPolygons, u"ObjectID"), ElementsAre(1, 2));
}

}  // namespace
}  // namespace trellion
