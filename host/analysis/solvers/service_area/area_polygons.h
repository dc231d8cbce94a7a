#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/analysis/solvers/service_area/area_reach.h"
#include "host/api/shape.h"
#include "host/geometry/zone_grid.h"

namespace trellion::service_area {

struct AreaPolygon {
  std::optional<std::size_t> facility;  ///< None for a merged one.
  double lower = 0;
  double upper = 0;
  Shape shape = {};
};

/// Streets that are drawn on one grid. They do not overlap, and are in any order.
struct Sheet {
  std::vector<const engine::ReachedStretch*> stretches;
  Envelope extent;
  /// How far from the streets, in meters, the polygons may go.
  double margin = 0;
};

/// Turns reach into polygons: of the ground whose nearest street is reached. Threads may share it.
class PolygonMaker {
 public:
  /// `excluded_sources` are the IDs of the sources whose streets count neither for an area nor against it.
  PolygonMaker(const Facilities& facilities, const ServiceAreaSettings& settings,
               std::vector<std::int32_t> excluded_sources);

  /// Puts the reach of facilities that lie near one another on one sheet, so that their polygons fit together, and
  /// others on their own, so that distance does not make the grid coarse. The sheets point into `reaches`.
  std::vector<Sheet> LayOut(std::span<const Reach> reaches) const;

  /// A polygon for each break of each facility on the sheet, unless it is empty. Facilities that are merged must have
  /// the same breaks. Throws `GeometryError`.
  std::vector<AreaPolygon> Draw(const Sheet& sheet) const;

 private:
  struct Scale {
    double x = 1;  ///< Meters in a unit.
    double y = 1;
  };

  bool IsExcluded(engine::EdgeId edge) const;
  Scale ScaleIn(const Envelope& extent) const;
  Envelope Grown(const Envelope& extent, double meters) const;
  GridFrame FrameFor(const Sheet& sheet) const;
  void AddStreet(engine::EdgeId edge, double from, double to, Zone zone, ZoneGrid& grid) const;
  void AddStreetsOutOfReach(const Sheet& sheet, const GridFrame& frame, ZoneGrid& grid) const;

  const Facilities& facilities_;
  const engine::Graph& graph_;
  const ServiceAreaSettings& settings_;
  const std::vector<std::int32_t> excluded_sources_;
  const double meters_per_unit_;
};

/// Unites the polygons that have the same facility and range, and orders them by facility, the farthest range first.
/// Throws `GeometryError`.
std::vector<AreaPolygon> Collate(std::vector<AreaPolygon> polygons);

}  // namespace trellion::service_area
