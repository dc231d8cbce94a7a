/*
 * Checks shape arithmetic, WKB and spatial references against results worked out by hand. Three
 * shared shapes, a bent line, a line in two parts and a square with a hole, feed both the
 * measuring tests and the WKB round trip, so changing a coordinate in one moves expected numbers
 * in several tests. The spatial reference tests build their systems from EPSG codes and share no
 * state.
 */
#include <gmock/gmock.h>

#include "host/api/linear_units.h"
#include "host/geometry/wkb.h"
#include "tests/support/sample_tables.h"

namespace trellion {
namespace {

Shape WithPart(Shape shape, const std::vector<Coordinate>& part, bool is_hole = false) {
  shape.AddPart(part, is_hole);
  return shape;
}

// Two legs of length 4, so a ratio of 0.5 is the corner. Z climbs to 8 there and falls back, which
// makes it 4 at the ratios 0.25 and 0.75.
const Shape kBend = LineShape({{0, 0, 0}, {4, 0, 8}, {4, 4, 0}}, true);
const Shape kBroken = WithPart(LineShape({{0, 0}, {4, 0}}), {{0, 1}, {4, 1}});
const Shape kFrame = WithPart({GeometryType::Polygon, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}},
                              {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}, true);

TEST(Shape, SubCurvesGoByLengthAndCarryZ) {
  // A `from` beyond `to` gives the piece reversed. On the broken line, 0.875 of 8 is 7, which is 3
  // into the second part: the piece runs back from there to x = 0, then along the first part from
  // x = 4 to x = 2. Equal ratios give two equal points, not an empty line.
  const struct {
    const Shape& line;
    double from, to;
    Shape piece;
  } cases[] = {
      {kBend, 0.25, 0.75, LineShape({{2, 0, 4}, {4, 0, 8}, {4, 2, 4}}, true)},
      {kBend, 0.5, 1, LineShape({{4, 0, 8}, {4, 4, 0}}, true)},
      {kBend, 0.25, 0, LineShape({{2, 0, 4}, {0, 0, 0}}, true)},
      {kBend, 0.25, 0.25, LineShape({{2, 0, 4}, {2, 0, 4}}, true)},
      {kBend, 1, 1, LineShape({{4, 4, 0}, {4, 4, 0}}, true)},
      {kBroken, 0.875, 0.25, WithPart(LineShape({{3, 1}, {0, 1}}), {{4, 0}, {2, 0}})},
  };
  for (const auto& [line, from, to, piece] : cases) EXPECT_EQ(SubCurve(line, from, to), piece) << from << " " << to;

  // Both pieces hold the corner, so the joined line equals the original only if the point they
  // share is kept once.
  Shape joined = SubCurve(kBend, 0, 0.5);
  AppendLine(joined, SubCurve(kBend, 0.5, 1));
  EXPECT_EQ(joined, kBend);
}

TEST(Shape, Measures) {
  // The nearest point is 2 up the second leg: (4 + 2) / 8 = 0.75, with Z halfway from 8 to 0.
  const NearestPlace nearest = NearestOnLine(kBend, {5, 2});
  EXPECT_EQ(nearest.point, (Coordinate{4, 2, 4}));
  EXPECT_EQ(nearest.ratio, 0.75);
  EXPECT_TRUE(nearest.on_right);
  EXPECT_EQ(LengthOf(kBroken), 8);
  EXPECT_EQ(AreaOf(kFrame), 15);
  EXPECT_TRUE(Contains(kFrame, {3, 1}));
  EXPECT_FALSE(Contains(kFrame, {1.5, 1.5}));
  EXPECT_DOUBLE_EQ(ConvertLength(1, LinearUnits::Miles, LinearUnits::Feet), 5280);
}

TEST(Wkb, RoundTripsAndRefusesEveryTruncation) {
  // The second outer ring follows the hole, so reading back must leave the hole with the first
  // ring.
  const Shape islands = WithPart(kFrame, {{8, 8}, {9, 8}, {9, 9}, {8, 8}});
  const Shape scatter{GeometryType::Multipoint, {{1, 2, 0, 3}}, false, true};
  for (const Shape& shape : {PointShape({1, 2}), scatter, kBend, kBroken, kFrame, islands}) {
    const std::string bytes = ToWkb(shape);
    EXPECT_EQ(FromWkb(bytes), shape);
    for (std::size_t size = 0; size < bytes.size(); ++size) EXPECT_FALSE(FromWkb(bytes.substr(0, size)));
  }
  // The length is passed because the text holds zero bytes, at which a C string would end.
  EXPECT_FALSE(FromWkb(std::string("\1\2\0\0\0\xff\xff\xff\xff", 9))) << "a count beyond the bytes";
}

TEST(SpatialReference, KnowsItsUnitsFromItsText) {
  // A degree counts as its length on the equator: 2π × 6378137 / 360 = 111319.4908 metres.
  const struct {
    std::int32_t code;
    bool geographic, vertical;
    double meters;
  } cases[] = {{kWgs84, true, false, 111319.4908},
               {kWebMercator, false, false, 1},
               {2263, false, false, 0.3048006},
               {5555, false, true, 1}};
  for (const auto& [code, geographic, vertical, meters] : cases) {
    ComPtr<ISpatialReference> reference;
    ASSERT_TRUE(Succeeded(ParseSpatialReference(Epsg(code)->Text(), &reference)));
    EXPECT_EQ(reference->WellKnownId(), code);
    EXPECT_EQ(reference->IsGeographic(), geographic) << code;
    EXPECT_EQ(reference->HasVerticalSystem(), vertical) << code;
    EXPECT_NEAR(reference->MetersPerUnit(), meters, 1e-4) << code;
  }
  ComPtr<ISpatialReference> reference;
  for (const StringView text : {u"EPSG:1", u"PROJCS[", u"/etc/passwd"}) {
    EXPECT_EQ(ParseSpatialReference(text, &reference), E_INVALIDARG) << ToUtf8(text);
  }
}

TEST(SpatialReference, ProjectsLongitudeFirst) {
  // The first point is on the central meridian of its UTM zone, hence the easting of 500000. It is
  // projected, with its Z kept, although the second makes the call fail.
  Coordinate points[] = {{9, 0, 12}, {9, 95}};
  EXPECT_EQ(ProjectPoints(points, Epsg(kWgs84).Get(), Epsg(32632).Get()), E_FAIL) << "beyond the pole";
  EXPECT_NEAR(points[0].x, 500000, 1e-6);
  EXPECT_EQ(points[0].z, 12);
  // Half a degree's length at the equator, as cos 60° is 0.5, less about half a metre because the
  // great circle is shorter than the parallel.
  EXPECT_NEAR(DistanceInMeters({0, 60}, {1, 60}, Epsg(kWgs84).Get()), 55659.2, 0.1);
}

}  // namespace
}  // namespace trellion
