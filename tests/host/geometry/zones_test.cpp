/*
 * Draws random short lines into a grid, divides the grid into zones and checks the outlines taken
 * from the borders. One grid and one set of borders is made for each seed, and the seed is printed
 * on failure so that the tangle can be made again.
 */
#include <gtest/gtest.h>

#include <random>

#include "host/geometry/polygons.h"
#include "host/geometry/zone_borders.h"

namespace trellion {
namespace {

/// Tangles of short lines make the specks, slivers and touching corners that outlines go wrong on.
TEST(Zones, TangledLinesGiveValidOutlinesThatHoldThemAndFitTogether) {
  const GridFrame frame{{500, -20}, 2, 0.5, 80, 80};
  const std::vector<Zone> all{0, 1, 2};
  for (unsigned seed = 0; seed < 30; ++seed) {
    std::mt19937 random(seed);
    const auto between = [&](double low, double high) { return std::uniform_real_distribution(low, high)(random); };
    ZoneGrid grid(frame);
    std::vector<std::pair<Coordinate, Zone>> on_lines;
    for (int line = 0; line < 120; ++line) {
      const double x = between(15, 65);
      // With up to 6 added either way, lines stay between 9 and 71, clear of the grid's edges at 0
      // and 80.
      const double y = between(15, 65);
      const Shape segment = LineShape({frame.At(x, y), frame.At(x + between(-6, 6), y + between(-6, 6))});
      // Of each six lines, three carry the zones 0, 1 and 2 and three carry none. The latter are
      // drawn too, but nothing is expected of where they end up.
      const Zone zone = line % 6 < 3 ? line % 6 : kNoZone;
      grid.AddSegment(segment.points[0], segment.points[1], zone);
      for (const double ratio : {0.0, 0.4, 1.0})
        if (zone != kNoZone) on_lines.emplace_back(PointAlong(segment, ratio), zone);
    }
    // Dividing uses up the grid. The second argument alternates between 0 for even seeds and 20
    // for odd ones, so both settings meet 15 tangles.
    const ZoneBorders borders(frame, std::move(grid).Divide(5, seed % 2 * 20));

    double area = 0;
    for (const Zone zone : all) {
      const Shape ring = borders.Outline({&zone, 1});
      const Shape disk = borders.Outline(std::span(all).first(zone + 1));
      EXPECT_TRUE(IsValidPolygon(ring) && IsValidPolygon(disk)) << seed;
      // The sum grows inside the check: the rings of zones 0 to `zone` must add up to the disk
      // that merges them, so a gap or an overlap shows as a difference in area.
      EXPECT_NEAR(area += AreaOf(ring), AreaOf(disk), 1) << seed;
      // A point of a later zone may lie outside this disk, so it is passed over: for zone 1,
      // points of zones 0 and 1 are checked.
      for (const auto& [point, own] : on_lines) EXPECT_TRUE(own > zone || Contains(disk, point)) << seed;
    }
  }
}

}  // namespace
}  // namespace trellion
