#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/api/shape.h"

namespace trellion {

/// Zones are numbered from 0. Where lines of two pass the same cell, the lower has it.
using Zone = std::int32_t;
inline constexpr Zone kNoZone = std::numeric_limits<Zone>::max();

/// Rectangular cells, row after row from the south-west. They should be square on the ground.
struct GridFrame {
  Coordinate corner;
  double cell_width = 1;
  double cell_height = 1;
  std::int32_t columns = 0;
  std::int32_t rows = 0;

  std::size_t CellCount() const { return Cell(0, rows); }
  std::size_t Cell(std::int32_t column, std::int32_t row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
  }
  /// The place that lies so many cells east and north of the corner.
  Coordinate At(double column, double row) const {
    return {corner.x + column * cell_width, corner.y + row * cell_height};
  }
};

/// Divides the ground among lines: each cell goes to the zone of the line that is nearest.
class ZoneGrid {
 public:
  /// A zone has all cells within so many of its lines, unless a lower zone has them for the same reason.
  static constexpr double kLineRadius = 1.5;

  explicit ZoneGrid(const GridFrame& frame);

  /// A segment of `kNoZone` keeps the ground near it out of all zones. It may leave the grid.
  void AddSegment(const Coordinate& from, const Coordinate& to, Zone zone);

  /// The zone of each cell. Ground more than `reach` cells from all lines has none, nor have the cells along the edge.
  /// An enclosed patch of fewer than `least_patch` cells with no line of a zone joins the highest zone around it.
  std::vector<Zone> Divide(double reach, std::size_t least_patch) &&;

 private:
  /// The nearest point of a line that is known to a cell, as an offset from the cell's centre.
  struct Nearest {
    static constexpr float kFar = 1e9F;

    float east = kFar;
    float north = kFar;
    Zone zone = kNoZone;

    float SquaredDistance() const { return east * east + north * north; }
  };

  void AddPoint(double x, double y, Zone zone);
  void Sweep(std::int32_t step);
  void AbsorbPatches(std::size_t least_patch, std::vector<Zone>& zones) const;

  GridFrame frame_;
  std::vector<Nearest> nearest_;
  std::vector<Zone> on_line_;
};

}  // namespace trellion
