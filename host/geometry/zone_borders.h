#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "host/api/shape.h"
#include "host/geometry/zone_grid.h"

namespace trellion {

/// The borders between the zones of a grid. Each is straightened once, so neighbouring outlines fit without gaps, and
/// by so little that an outline still holds the lines of its zones.
class ZoneBorders {
 public:
  /// A border runs from one corner where three zones meet to the next, or else round to its start.
  struct Border {
    std::size_t from = 0;
    std::size_t to = 0;
    Zone left = kNoZone;
    Zone right = kNoZone;
    std::vector<Coordinate> points = {};
  };

  /// The cells along the edge of the grid must have no zone.
  ZoneBorders(const GridFrame& frame, std::span<const Zone> cells);

  /// The valid polygon, perhaps empty, that some zones make together. Throws `GeometryError`.
  Shape Outline(std::span<const Zone> zones) const;

 private:
  std::vector<Border> borders_;
  std::multimap<Zone, std::size_t> borders_of_zone_;
};

}  // namespace trellion
