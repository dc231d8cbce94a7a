/*
 * Turns line segments into a grid of cells that each carry the zone of the nearest line. Each
 * segment is clipped to the grid and broken into points, and each point leaves its offset and zone
 * on the cells round it. Two sweeps then pass the nearest points on to cells that no line came
 * near, after which zones are assigned and small patches absorbed. All segments must be added
 * before `Divide`, which uses up the grid's distances.
 */
#include "host/geometry/zone_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trellion {
namespace {

/// In cells, between the points that stand for a segment.
constexpr double kSpacing = 0.7;

/// Narrows the range of shares from `first` to `last` to those at which `start` + share * `run` lies from 0 to `size`.
void Clip(double start, double run, double size, double& first, double& last) {
  // A segment parallel to this axis is wholly in or wholly out, and has no share to divide by. As
  // `first` starts at 0 and is never lowered, a `last` of -1 empties the range.
  if (run == 0) {
    if (start < 0 || start > size) last = -1;
    return;
  }
  // The inner min and max sort the two crossings, whichever way the segment runs. A start of 12
  // with a run of -4 and a size of 10 crosses at 3 and 0.5, so `first` becomes 0.5 and `last`
  // stays 1.
  first = std::max(first, std::min(-start / run, (size - start) / run));
  last = std::min(last, std::max(-start / run, (size - start) / run));
}

}  // namespace

ZoneGrid::ZoneGrid(const GridFrame& frame)
    : frame_(frame), nearest_(frame.CellCount()), on_line_(frame.CellCount(), kNoZone) {}

void ZoneGrid::AddSegment(const Coordinate& from, const Coordinate& to, Zone zone) {
  const double x = (from.x - frame_.corner.x) / frame_.cell_width;
  const double y = (from.y - frame_.corner.y) / frame_.cell_height;
  const double east = (to.x - from.x) / frame_.cell_width;
  const double north = (to.y - from.y) / frame_.cell_height;
  double first = 0;
  double last = 1;
  Clip(x, east, frame_.columns, first, last);
  Clip(y, north, frame_.rows, first, last);
  if (first > last) return;

  // The added 1 keeps the points no further apart than `kSpacing` and the divisor above 0, even
  // for a segment of no length. A length of 3 cells gives 1 + 4 = 5 steps of 0.6.
  const auto steps = 1 + static_cast<std::int32_t>(std::hypot(east, north) * (last - first) / kSpacing);
  for (std::int32_t step = 0; step <= steps; ++step) {
    const double share = first + (last - first) * step / steps;
    AddPoint(x + share * east, y + share * north, zone);
  }
}

void ZoneGrid::AddPoint(double x, double y, Zone zone) {
  const auto own_column = static_cast<std::int32_t>(x);
  const auto own_row = static_cast<std::int32_t>(y);
  // These nine cells, fewer at the edges, hold every centre closer than `kLineRadius`, since
  // centres two columns or rows away are at least 1.5 off. A point on the far edge has an own
  // column equal to `columns`, and still reaches the last one.
  for (std::int32_t row = std::max(own_row - 1, 0); row < std::min(own_row + 2, frame_.rows); ++row) {
    for (std::int32_t column = std::max(own_column - 1, 0); column < std::min(own_column + 2, frame_.columns);
         ++column) {
      const std::size_t cell = frame_.Cell(column, row);
      const Nearest offer{static_cast<float>(x - column - 0.5), static_cast<float>(y - row - 0.5), zone};
      const float distance = offer.SquaredDistance();
      // `kNoZone` is the greatest number, so a segment of it never marks a cell here, though it
      // can be the nearest below.
      if (distance < kLineRadius * kLineRadius && zone < on_line_[cell]) on_line_[cell] = zone;
      const float known = nearest_[cell].SquaredDistance();
      // Equal distances go to the lower zone, so here the order in which segments are added does
      // not matter.
      if (distance < known || (distance == known && zone < nearest_[cell].zone)) nearest_[cell] = offer;
    }
  }
}

/// Hands the nearest points on from cell to cell, northwards for a `step` of 1 and southwards for -1 (Danielsson's
/// distance transform).
void ZoneGrid::Sweep(std::int32_t step) {
  const auto learn = [](Nearest& cell, const Nearest& neighbour, float east, float north) {
    // The offset is restated from this cell's centre: a point 0.3 east of the western neighbour's
    // centre is 0.3 - 1 = -0.7 east of this one. A `kFar` offset is too large for a float to
    // change by 1, so an unknown neighbour teaches nothing.
    const Nearest offer{neighbour.east + east, neighbour.north + north, neighbour.zone};
    if (offer.SquaredDistance() < cell.SquaredDistance()) cell = offer;
  };
  const std::int32_t last = frame_.columns - 1;
  const auto behind = static_cast<float>(-step);
  for (std::int32_t done = 1; done < frame_.rows; ++done) {
    const std::int32_t row = step > 0 ? done : frame_.rows - 1 - done;
    Nearest* const cells = &nearest_[frame_.Cell(0, row)];
    const Nearest* const before = &nearest_[frame_.Cell(0, row - step)];
    // The outermost columns are read but not taught, which keeps `column - 1` and `column + 1`
    // within the row.
    for (std::int32_t column = 1; column < last; ++column) {
      learn(cells[column], before[column - 1], -1, behind);
      learn(cells[column], before[column], 0, behind);
      learn(cells[column], before[column + 1], 1, behind);
      learn(cells[column], cells[column - 1], -1, 0);
    }
    // The way back lets a point travel west along the row, as the loop above lets it travel east.
    for (std::int32_t column = last - 1; column > 0; --column) learn(cells[column], cells[column + 1], 1, 0);
  }
}

std::vector<Zone> ZoneGrid::Divide(double reach, std::size_t least_patch) && {
  Sweep(1);
  Sweep(-1);
  std::vector<Zone> zones(frame_.CellCount(), kNoZone);
  for (std::int32_t row = 1; row + 1 < frame_.rows; ++row) {
    for (std::size_t cell = frame_.Cell(1, row); cell < frame_.Cell(frame_.columns - 1, row); ++cell) {
      // A cell close to a line goes by the lowest zone there, even if a higher zone's point is
      // nearer.
      if (on_line_[cell] != kNoZone) {
        zones[cell] = on_line_[cell];
      } else if (nearest_[cell].SquaredDistance() <= reach * reach) {
        // This may itself be `kNoZone`, where a segment that bars the ground is the nearest.
        zones[cell] = nearest_[cell].zone;
      }
    }
  }
  // Assigning an empty vector gives the memory back before the patches are searched, which need
  // only `on_line_`.
  nearest_ = std::vector<Nearest>();
  AbsorbPatches(least_patch, zones);
  return zones;
}

void ZoneGrid::AbsorbPatches(std::size_t least_patch, std::vector<Zone>& zones) const {
  const auto columns = static_cast<std::size_t>(frame_.columns);
  std::vector<char> seen(zones.size());
  std::vector<std::size_t> patch;
  std::vector<std::size_t> pending;
  // The patch of the first cell is the open ground all round, which the rows' ends join harmlessly.
  for (std::size_t start = 0; start < zones.size(); ++start) {
    if (std::exchange(seen[start], 1) != 0) continue;
    const Zone zone = zones[start];
    bool stays = start == 0;
    Zone around = -1;
    patch.clear();
    for (pending = {start}; !pending.empty();) {
      const std::size_t cell = pending.back();
      pending.pop_back();
      // From here on a patch that stays is no longer collected, but the fill goes on so that all
      // its cells are marked as seen. With a `least_patch` of 4, the fourth cell finds three
      // collected and settles it.
      stays = stays || on_line_[cell] != kNoZone || patch.size() + 1 >= least_patch;
      if (!stays) patch.push_back(cell);
      for (const std::size_t next : {cell - columns, cell + columns, cell - 1, cell + 1}) {
        // Below 0 the unsigned index wraps round to a huge number, so this one test covers both
        // ends of the grid.
        if (next >= zones.size()) continue;
        if (zones[next] == zone) {
          if (std::exchange(seen[next], 1) == 0) pending.push_back(next);
        } else if (zones[next] != kNoZone) {
          around = std::max(around, zones[next]);
        }
      }
    }
    if (stays) continue;
    // A patch that touches no zone has `around` still at -1 and becomes open ground.
    for (const std::size_t cell : patch) zones[cell] = around < 0 ? kNoZone : around;
  }
}

}  // namespace trellion
