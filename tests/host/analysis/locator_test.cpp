/*
 * Searches for places on the streets of a small drawn town and checks which street, position and
 * side the locator returns, first for points and at the end for lines and polygons. Tests change
 * settings_, travel_ or the town itself and then call Where or Locate, which open a new locator
 * for every search, so that a change takes effect at once. Where turns the result into a short
 * text such as "AB 25 right", so the expected values can be read off the drawing.
 */
#include "host/api/locator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/api/solver_settings.h"
#include "tests/support/sample_tables.h"
#include "tests/support/town.h"

namespace trellion {
namespace {

class Locator : public testing::Test {
 protected:
  Locator() {
    // The locator is opened with these travel settings, so a one-way street counts as closed in
    // the wrong direction while it searches.
    travel_.impedance = u"Minutes";
    travel_.restrictions = {u"Oneway"};
  }

  ComPtr<INetworkLocator> Open() {
    ComPtr<INetworkLocator> locator;
    Must(OpenLocator(town_.Network(), settings_, &travel_, &locator));
    return locator;
  }

  /// So many meters east and south of A.
  Coordinate Near(double east, double south) const { return {town_.At("A").x + east, town_.At("A").y - south}; }

  LocatedPoint Locate(double east, double south, const LocateHints& hints = {}) {
    LocatedPoint located;
    // The point is built without a spatial reference, so its coordinates are taken as the
    // network's own.
    Must(Open()->Locate(*MakeGeometry(PointShape(Near(east, south))), hints, &located));
    return located;
  }

  std::string StreetOf(std::int32_t object_id) const {
    // The list must name every street of the drawing, as one that is missing here would be
    // reported as "nowhere".
    for (const char* ends : {"AB", "BC", "AD", "CE", "DE"}) {
      if (town_.StreetId(ends) == object_id) return ends;
    }
    return "nowhere";
  }

  static std::string Percent(double share) { return std::to_string(std::lround(share * 100)); }

  /// Such as "AB 25 right".
  std::string Where(double east, double south, const LocateHints& hints = {}) {
    // The position is a share of the street's length: 25 m along AB, which is 100 m long, give 25,
    // but 50 m along the 200 m of DE give 25 as well.
    const NetworkLocation at = Locate(east, south, hints).location;
    if (!at.IsLocated()) return "nowhere";
    return StreetOf(at.source_oid) + " " + Percent(at.position) + (at.side == SideOfEdge::Right ? " right" : " left");
  }

  Town town_{R"(
      A---B---C
      |       |
      D-------E )"};
  LocatorSettings settings_{{{u"Streets", SnapType::Shape}}};
  SolverSettings travel_;
};

TEST_F(Locator, FindsTheNearestPlaceAndItsSide) {
  // AB runs from west to east, so a point to the south of it is on its right.
  EXPECT_EQ(Where(25, 10), "AB 25 right");
  EXPECT_EQ(Where(25, -10), "AB 25 left");
  EXPECT_EQ(Where(150, 95), "DE 75 left");
  EXPECT_DOUBLE_EQ(Locate(25, 10).distance_in_meters, 10);
}

TEST_F(Locator, KeepsWithinItsToleranceInAnyUnits) {
  settings_.max_search_tolerance = 30;
  settings_.tolerance_units = LinearUnits::Feet;
  // 30 feet are 9.144 m, so 9 m are within reach and 10 m are not.
  EXPECT_EQ(Where(25, 9), "AB 25 right");
  EXPECT_EQ(Where(25, 10), "nowhere");
  settings_.max_search_tolerance = 0;
  // A tolerance of zero still finds a point that lies exactly on a street.
  EXPECT_EQ(Where(25, 0), "AB 25 right");
}

TEST_F(Locator, SnapsToMiddlesAndEndsThatNeedNotBeOnTheNearestStreet) {
  settings_.agents[0].snap = SnapType::Middle;
  // DE is just 2 m away, but its middle is 90 m off, while that of AD is about 49 m off. Once ends
  // count too, D is nearest, at about 10 m.
  EXPECT_EQ(Where(10, 98), "AD 50 left");
  settings_.agents[0].snap = SnapType::Middle | SnapType::End;
  EXPECT_EQ(Locate(10, 98).point, Near(0, 100));
}

TEST_F(Locator, HonoursQueriesAndTheOrderOfAgents) {
  // The first agent accepts DE alone and the second any street. From this point AB is 10 m away
  // and DE 90 m, so the answer shows whether distance or the order of the agents decides.
  settings_.agents = {{u"Streets", SnapType::Shape, {}, u"Name = 'DE'"}, {u"Streets", SnapType::Shape}};
  EXPECT_EQ(Where(50, 10), "AB 50 right");
  settings_.find_closest = false;
  EXPECT_EQ(Where(50, 10), "DE 25 left");
  settings_.search_tolerance = 20;
  // The search starts with 20 m, and as AB is found within that, it never widens far enough to see
  // DE.
  EXPECT_EQ(Where(50, 10), "AB 50 right") << "the first try does not reach the preferred street";
}

TEST_F(Locator, SearchesOnlyTheSubtypesThatHaveAgents) {
  town_.Set("AB", u"Kind", 1).Set("DE", u"Kind", 2).Definition().sources.front().subtype_field = u"Kind";
  // AB is closest but its subtype has no snapping, and AD and BC are of a subtype without an
  // agent. That leaves DE, though it is 90 m away.
  settings_.agents = {{u"Streets", SnapType::None, 1}, {u"Streets", SnapType::Shape, 2}};
  EXPECT_EQ(Where(50, 10), "DE 25 left");
}

TEST_F(Locator, TakesAJunctionFeatureWhereNoStreetIsNearer) {
  town_.WriteFeatures({{PointShape(town_.At("C"))}}, u"Gates");
  town_.Definition().sources.push_back({.name = u"Gates", .type = SourceType::Junction});
  settings_.agents.push_back({u"Gates", SnapType::Shape});
  const NetworkDefinition& network = town_.Network().Definition();
  // C is about 14 m from this point, both as a gate and as the end of the streets that meet there,
  // and the tie goes to the junction. The second point is 10 m from BC, so the street wins.
  EXPECT_EQ(Locate(210, -10).location.source_id, network.FindSource(u"Gates")->id);
  EXPECT_EQ(Locate(190, -10).location.source_id, network.FindSource(u"Streets")->id);
}

TEST_F(Locator, PassesOverWhatIsClosedInTheDirectionThatIsNeeded) {
  // AB may now be driven only to the west, and such a driver has the point south of it on the
  // left. An approach on the right would mean driving east, so AB is passed over for AD, 30 m
  // away.
  town_.OneWay("BA");
  EXPECT_EQ(Where(30, 10), "AB 30 right");
  EXPECT_EQ(Where(30, 10, {CurbApproach::OnTheLeft}), "AB 30 right");
  EXPECT_EQ(Where(30, 10, {CurbApproach::OnTheRight}), "AD 10 left");
  EXPECT_TRUE(Locate(30, 10, {CurbApproach::OnTheRight}).nearest_is_closed);
  settings_.exclude_restricted = false;
  // When restricted streets are no longer excluded, the nearest street is returned again, whatever
  // its direction.
  EXPECT_EQ(Where(30, 10, {CurbApproach::OnTheRight}), "AB 30 right");
}

TEST_F(Locator, PrefersAStreetThatRunsWithTheBearing) {
  // North is 10 degrees from 350 when counted across zero, so AD is within the allowed 30. AB, at
  // 90 degrees, is not, though it is nearer.
  EXPECT_EQ(Where(30, 10, {.bearing = Bearing{350, 30}}), "AD 10 left");
  EXPECT_EQ(Where(30, 10, {.bearing = Bearing{45, 10}}), "AB 30 right") << "none does";
}

TEST_F(Locator, TakesPointsInAnotherSpatialReference) {
  ComPtr<IGeometry> point;
  // Projecting there and back loses a little precision, hence the small tolerances in the checks.
  Must(ProjectGeometry(MakeGeometry(PointShape(Near(25, 10)), Epsg(Town::kSpatialReference).Get()).Get(),
                       Epsg(kWgs84).Get(), &point));
  LocatedPoint located;
  Must(Open()->Locate(*point, {}, &located));
  EXPECT_NEAR(located.location.position, 0.25, 1e-6);
  EXPECT_NEAR(located.distance_in_meters, 10, 1e-4);
}

TEST_F(Locator, FindsWhatLinesAndPolygonsCover) {
  const auto square = [&](double west, double north, double east, double south) {
    return std::vector{Near(west, north), Near(east, north), Near(east, south), Near(west, south), Near(west, north)};
  };
  Shape with_hole{GeometryType::Polygon, square(20, 90, 180, 110)};
  // The hole lies across DE and cuts the covered stretch in two: of 20 to 180 m it removes 60 to
  // 100, which leaves 10-30 and 50-90 percent.
  with_hole.AddPart(square(60, 95, 100, 105), true);

  // A line that crosses a street gives a range of no length, and one that runs along it gives a
  // stretch: 20 to 80 m of DE's 200 are 10-40 percent. A line that touches no street gives an
  // empty result, not an error.
  const std::pair<Shape, std::string> cases[] = {
      {LineShape({Near(50, -10), Near(50, 110)}), "AB 50-50, DE 25-25, "},
      {LineShape({Near(20, 100), Near(80, 100), Near(80, 90)}), "DE 10-40, "},
      {LineShape({Near(20, 20), Near(80, 80)}), ""},
      {{GeometryType::Polygon, square(-10, -10, 150, 30)}, "AB 0-100, AD 0-30, BC 0-50, "},
      {with_hole, "DE 10-30, DE 50-90, "},
  };
  for (const auto& [shape, expected] : cases) {
    LocationRanges found;
    Must(Open()->LocateRanges(*MakeGeometry(shape), &found));
    // The ranges are turned into a stored value and back before they are compared, so this checks
    // that form too.
    const LocationRanges stored = RangesOf(RangesValue(found)).value();
    std::vector<std::string> ranges;
    for (const LocationRange& range : stored)
      ranges.push_back(StreetOf(range.source_oid) + " " + Percent(range.from_position) + "-" +
                       Percent(range.to_position));
    // Sorting makes the comparison independent of the order in which the ranges are found.
    std::ranges::sort(ranges);
    std::string text;
    for (const std::string& range : ranges) text += range + ", ";
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
}  // namespace trellion
