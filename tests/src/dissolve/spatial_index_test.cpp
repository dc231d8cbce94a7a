/*
 * Checks which grid cell sizes a histogram of shape extents proposes: lines of known width and
 * height are recorded one by one, and ComputeGridSizes then returns the sizes from fine to coarse.
 */
#include "src/dissolve/run/spatial_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace trellion::dissolve {
namespace {

using testing::DoubleEq;
using testing::ElementsAre;

Shape Line(double width, double height) { return LineShape({{0, 0}, {width, height}}); }

TEST(ExtentHistogram, FitsTheFinestCellToMostShapesAndAddsLevelsForTheLargest) {
  ExtentHistogram small;
  // A shape without extent has no size to count.
  for (const Shape& shape : {Line(0, 0), Line(0, 0), Line(100, 0)}) small.RecordExtent(shape);
  EXPECT_THAT(small.ComputeGridSizes(), ElementsAre(DoubleEq(std::exp(4))));

  ExtentHistogram mixed;
  for (int i = 0; i < 80; ++i) mixed.RecordExtent(Line(100, 50));
  for (int i = 0; i < 20; ++i) mixed.RecordExtent(Line(3000, 0));
  mixed.RecordExtent(Line(1e6, 1e6));
  // With exp(4) near 54.6, the three sizes are about 54.6, 4859 and 432,000, each 89 times the one
  // before.
  EXPECT_THAT(mixed.ComputeGridSizes(),
              ElementsAre(DoubleEq(std::exp(4)), DoubleEq(89 * std::exp(4)), DoubleEq(89 * 89 * std::exp(4))));
  EXPECT_TRUE(ExtentHistogram().ComputeGridSizes().empty());
}

}  // namespace
}  // namespace trellion::dissolve
