#include "host/geometry/zone_borders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "host/geometry/polygons.h"
#include "host/geometry/thinning.h"

namespace trellion {
namespace {

/// In cells. It takes out the steps of a slanting border. Borders lie 0.71 apart at least, and 0.85 from a zone's line.
constexpr double kStraightening = 0.65;

/// Follows the sides of cells that part two zones. A corner has the number of the cell to its north-east, and the four
/// headings are east, north, west and south.
class BorderTracer {
 public:
  BorderTracer(const GridFrame& frame, std::span<const Zone> cells)
      : frame_(frame), cells_(cells), columns_(static_cast<std::size_t>(frame.columns)), traced_(cells.size()) {}

  std::vector<ZoneBorders::Border> TraceAll() {
    std::vector<std::size_t> corners;
    for (std::size_t corner = columns_ + 1; corner < cells_.size(); ++corner)
      if (cells_[corner] != cells_[corner - 1] || cells_[corner] != cells_[corner - columns_] ||
          cells_[corner] != cells_[corner - columns_ - 1])
        corners.push_back(corner);
    std::ranges::stable_partition(corners, [this](std::size_t corner) { return IsFork(corner); });

    std::vector<ZoneBorders::Border> borders;
    for (const std::size_t corner : corners)
      while (const unsigned open = Untraced(corner)) borders.push_back(Trace(corner, std::countr_zero(open)));
    return borders;
  }

 private:
  /// The zone on the left of the side that leaves a corner. That on its right is on the left of the heading before.
  Zone LeftOf(std::size_t corner, int heading) const {
    return cells_[corner - std::array<std::size_t, 4>{0, 1, columns_ + 1, columns_}[heading % 4]];
  }

  /// A bit for each heading in which a border leaves the corner.
  unsigned Headings(std::size_t corner) const {
    unsigned headings = 0;
    for (int heading = 0; heading < 4; ++heading)
      if (LeftOf(corner, heading) != LeftOf(corner, heading + 3)) headings |= 1U << heading;
    return headings;
  }
  unsigned Untraced(std::size_t corner) const { return Headings(corner) & ~unsigned{traced_[corner]}; }
  bool IsFork(std::size_t corner) const { return std::popcount(Headings(corner)) > 2; }

  Coordinate Midway(std::size_t one, std::size_t other) const {
    const std::size_t rows = one / columns_ + other / columns_;
    return {static_cast<double>(one % columns_ + other % columns_) / 2, static_cast<double>(rows) / 2};
  }

  /// Goes through the middles of the sides, which cuts the corners.
  ZoneBorders::Border Trace(std::size_t start, int heading) {
    ZoneBorders::Border border{start, start, LeftOf(start, heading), LeftOf(start, heading + 3)};
    std::vector<Coordinate> points;
    if (IsFork(start)) points.push_back(Midway(start, start));
    for (std::size_t& corner = border.to;; heading = std::countr_zero(Untraced(corner))) {
      const std::size_t next = std::array{corner + 1, corner + columns_, corner - 1, corner - columns_}[heading];
      traced_[corner] |= 1U << heading;
      traced_[next] |= 1U << (heading + 2) % 4;
      points.push_back(Midway(std::exchange(corner, next), next));
      if (corner == start || IsFork(corner)) break;
    }
    points.push_back(IsFork(start) ? Midway(border.to, border.to) : points.front());
    for (const Coordinate& point : Thinned(points, kStraightening))
      border.points.push_back(frame_.At(point.x, point.y));
    return border;
  }

  const GridFrame& frame_;
  const std::span<const Zone> cells_;
  const std::size_t columns_;
  std::vector<std::uint8_t> traced_;
};

/// Joins borders, listed by the corner they start from, into rings that pass no corner twice.
std::vector<std::vector<Coordinate>> JoinIntoRings(std::multimap<std::size_t, ZoneBorders::Border> borders) {
  std::vector<std::vector<Coordinate>> rings;
  std::vector<ZoneBorders::Border> chain;
  std::map<std::size_t, std::size_t> place_of_corner;
  while (!borders.empty()) {
    const auto next = chain.empty() ? borders.begin() : borders.find(chain.back().to);
    place_of_corner[next->first] = chain.size();
    chain.push_back(std::move(borders.extract(next).mapped()));
    const auto closed = place_of_corner.find(chain.back().to);
    if (closed == place_of_corner.end()) continue;

    const std::size_t first = closed->second;
    std::vector<Coordinate>& ring = rings.emplace_back(1, chain[first].points.front());
    for (const ZoneBorders::Border& border : std::span(chain).subspan(first)) {
      ring.insert(ring.end(), border.points.begin() + 1, border.points.end());
      place_of_corner.erase(border.from);
    }
    chain.resize(first);
  }
  return rings;
}

}  // namespace

ZoneBorders::ZoneBorders(const GridFrame& frame, std::span<const Zone> cells)
    : borders_(BorderTracer(frame, cells).TraceAll()) {
  for (std::size_t index = 0; index < borders_.size(); ++index)
    for (const Zone zone : {borders_[index].left, borders_[index].right}) borders_of_zone_.emplace(zone, index);
}

Shape ZoneBorders::Outline(std::span<const Zone> zones) const {
  const auto is_inside = [zones](Zone zone) { return std::ranges::find(zones, zone) != zones.end(); };
  std::multimap<std::size_t, Border> outline;
  for (const Zone zone : zones) {
    for (auto [entry, end] = borders_of_zone_.equal_range(zone); entry != end; ++entry) {
      Border border = borders_[entry->second];
      if (is_inside(border.left) && is_inside(border.right)) continue;
      if (border.right == zone) {
        std::swap(border.from, border.to);
        std::ranges::reverse(border.points);
      }
      outline.emplace(border.from, std::move(border));
    }
  }
  return PolygonFromRings(JoinIntoRings(std::move(outline)));
}

}  // namespace trellion
