/*
 * Draws service areas as polygons by way of a grid. LayOut gathers the reached stretches into
 * sheets and joins those that lie near each other, Draw marks one sheet's streets on a grid, has
 * it divided into zones and outlines them, and Collate unites pieces that belong together. Extents
 * and vertices are in the network's units, while margins and cell sizes are worked out in meters,
 * with ScaleIn between the two. A sheet points into the reaches given to LayOut, which must
 * therefore outlive it.
 */
#include "host/analysis/solvers/service_area/area_polygons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>
#include <utility>

#include "engine/graph/edge_shape.h"
#include "engine/graph/spatial_queries.h"
#include "host/geometry/polygons.h"
#include "host/geometry/zone_borders.h"

namespace trellion::service_area {
namespace {

/// How fine a grid is. A small area gets finer cells than the usual ones, and a large one coarser.
struct Fineness {
  double usual_cell_meters;
  double least_cells_across;
  double most_cells;
  std::size_t least_patch_cells;
};

constexpr Fineness kSimple = {10, 100, 1e6, 1000};
constexpr Fineness kDetailed = {3, 250, 5e6, 400};
// A long, thin area has few cells in all but many along one side. At 500 km by 100 m, the simple
// limit on their total allows cells of about 7 m, and this one raises them to 50 m.
constexpr double kMostCellsAcross = 10'000;
/// Room for the width of a line, and for the empty cells along the edge of the grid.
constexpr std::int32_t kSpareCells = 3;

/// Without trimming, polygons still have to end where the network does.
constexpr double kLeastUntrimmedMeters = 200;
// The share takes over from the fixed distance above a width of 2 km: an area 5 km wide gets a
// margin of 500 m.
constexpr double kUntrimmedShareOfWidth = 0.1;

const Fineness& FinenessOf(PolygonDetail detail) { return detail == PolygonDetail::Detailed ? kDetailed : kSimple; }

// Envelopes that merely touch count as meeting.
bool Meet(const Envelope& a, const Envelope& b) {
  return a.x_min <= b.x_max && b.x_min <= a.x_max && a.y_min <= b.y_max && b.y_min <= a.y_max;
}

std::vector<engine::Vertex> VerticesOf(const engine::Graph& graph, engine::EdgeId edge, double from, double to) {
  std::vector<engine::Vertex> vertices;
  engine::AppendEdgeShape(graph, edge, from, to, vertices);
  return vertices;
}

}  // namespace

// Without a spatial reference, a unit is taken to be a meter.
PolygonMaker::PolygonMaker(const Facilities& facilities, const ServiceAreaSettings& settings,
                           std::vector<std::int32_t> excluded_sources)
    : facilities_(facilities),
      graph_(facilities.network->Graph()),
      settings_(settings),
      excluded_sources_(std::move(excluded_sources)),
      meters_per_unit_(facilities.network->SpatialReference() ? facilities.network->SpatialReference()->MetersPerUnit()
                                                              : 1) {}

bool PolygonMaker::IsExcluded(engine::EdgeId edge) const {
  return !excluded_sources_.empty() && std::ranges::count(excluded_sources_, graph_.EdgeAt(edge).feature.source) > 0;
}

PolygonMaker::Scale PolygonMaker::ScaleIn(const Envelope& extent) const {
  if (!graph_.IsGeographic()) return {meters_per_unit_, meters_per_unit_};
  const double latitude = (extent.y_min + extent.y_max) / 2 * std::numbers::pi / 180;
  // Degrees of longitude shrink towards the poles: at 60 degrees of latitude, one covers half the
  // meters of a degree of latitude. The middle of the extent stands for all of it.
  return {meters_per_unit_ * std::abs(std::cos(latitude)), meters_per_unit_};
}

Envelope PolygonMaker::Grown(const Envelope& extent, double meters) const {
  const auto [x, y] = ScaleIn(extent);
  return {extent.x_min - meters / x, extent.y_min - meters / y, extent.x_max + meters / x, extent.y_max + meters / y};
}

std::vector<Sheet> PolygonMaker::LayOut(std::span<const Reach> reaches) const {
  std::vector<Sheet> sheets;
  for (const Reach& reach : reaches) {
    Sheet sheet;
    for (const engine::ReachedStretch& reached : reach) {
      const auto& [arc, from, to] = reached.stretch;
      if (IsExcluded(engine::EdgeOf(arc))) continue;
      sheet.stretches.push_back(&reached);
      for (const engine::Vertex& vertex : VerticesOf(graph_, engine::EdgeOf(arc), from, to))
        sheet.extent.Include(vertex.x, vertex.y);
    }
    // A reach with nothing but excluded edges makes no sheet, so Draw can count on a first
    // stretch.
    if (sheet.stretches.empty()) continue;
    const Scale scale = ScaleIn(sheet.extent);
    const double width = std::max(sheet.extent.Width() * scale.x, sheet.extent.Height() * scale.y);
    sheet.margin = settings_.trim_polygons ? ConvertLength(settings_.trim_distance.value, settings_.trim_distance.units,
                                                           LinearUnits::Meters)
                                           : std::max(kLeastUntrimmedMeters, kUntrimmedShareOfWidth * width);

    const auto is_near = [&](const Sheet& other) {
      // A grid takes in about one margin around its extent. Twice that is used here, which leaves
      // a gap between sheets that stay apart.
      return Meet(Grown(sheet.extent, 2 * sheet.margin), Grown(other.extent, 2 * other.margin));
    };
    // Each merge enlarges the extent and perhaps the margin, which can bring further sheets near,
    // so the search starts again from the beginning until it finds none. The merged sheet is
    // erased after the body has finished with it.
    for (auto near = sheets.end(); (near = std::ranges::find_if(sheets, is_near)) != sheets.end(); sheets.erase(near)) {
      // The swap means that the shorter list is the one copied. It also changes which stretch
      // comes first, and with it the facility that Draw takes as owner of a merged sheet.
      if (near->stretches.size() > sheet.stretches.size()) std::swap(near->stretches, sheet.stretches);
      sheet.stretches.insert(sheet.stretches.end(), near->stretches.begin(), near->stretches.end());
      sheet.extent.Include(near->extent);
      sheet.margin = std::max(sheet.margin, near->margin);
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

GridFrame PolygonMaker::FrameFor(const Sheet& sheet) const {
  const Fineness& fineness = FinenessOf(settings_.polygons);
  const Envelope box = Grown(sheet.extent, sheet.margin);
  const Scale scale = ScaleIn(sheet.extent);
  const double width = box.Width() * scale.x;
  const double height = box.Height() * scale.y;
  const double longer = std::max(width, height);
  // With simple polygons, a box 5 km long keeps the usual 10 m, while one of 600 m gets 6 m so as
  // to have 100 cells across. Half the margin is a further limit, so that the margin is not lost
  // within one cell.
  const double wanted = std::min({fineness.usual_cell_meters, longer / fineness.least_cells_across, sheet.margin / 2});
  // The upper limits on the number of cells win over the wanted fineness: a simple box of 50 km by
  // 50 km gets cells of 50 m.
  const double cell = std::max({wanted, std::sqrt(width * height / fineness.most_cells), longer / kMostCellsAcross});

  const auto count = [cell](double meters) {
    return static_cast<std::int32_t>(std::ceil(meters / cell)) + 2 * kSpareCells;
  };
  // A cell is as wide as it is high in meters, though not always in units. The spare cells are
  // counted twice, once for each side, and the corner is then moved out by one side's share,
  // measured from the box's own corner.
  GridFrame frame{{box.x_min, box.y_min}, cell / scale.x, cell / scale.y, count(width), count(height)};
  frame.corner = frame.At(-kSpareCells, -kSpareCells);
  return frame;
}

void PolygonMaker::AddStreet(engine::EdgeId edge, double from, double to, Zone zone, ZoneGrid& grid) const {
  const std::vector<engine::Vertex> line = VerticesOf(graph_, edge, from, to);
  for (std::size_t i = 1; i < line.size(); ++i)
    grid.AddSegment({line[i - 1].x, line[i - 1].y}, {line[i].x, line[i].y}, zone);
}

/// A street that the restrictions close both ways is no street to this traveller, so it makes no hole.
void PolygonMaker::AddStreetsOutOfReach(const Sheet& sheet, const GridFrame& frame, ZoneGrid& grid) const {
  std::vector<std::tuple<engine::EdgeId, double, double>> ranges;
  for (const engine::ReachedStretch* reached : sheet.stretches) {
    const auto& [arc, from, to] = reached->stretch;
    // A stretch may run against its edge, from the higher position to the lower, so the two are
    // put in order.
    ranges.emplace_back(engine::EdgeOf(arc), std::min(from, to), std::max(from, to));
  }
  std::ranges::sort(ranges);

  const engine::CostModel& model = facilities_.network->Model();
  const Coordinate far = frame.At(frame.columns, frame.rows);
  auto range = ranges.begin();
  // `range` only moves forward, so this walk depends on the edges coming in ascending order, as
  // the ranges do after sorting.
  for (const engine::EdgeId edge :
       engine::SpatialQueries(graph_).EdgesIn({frame.corner.x, frame.corner.y, far.x, far.y})) {
    // The lesser weight counts, so a street that is open in just one direction is still a street.
    const double weight = std::min(model.PlainWeight(engine::Along(edge)), model.PlainWeight(engine::Against(edge)));
    if (weight == engine::kUnreachable || IsExcluded(edge)) continue;
    double done = 0;
    for (; range != ranges.end() && std::get<0>(*range) <= edge; ++range) {
      const auto [reached_edge, low, high] = *range;
      // Ranges of edges that were skipped above, or were not among those found, are passed over
      // here.
      if (reached_edge != edge) continue;
      // What lies between the reached parts is marked as belonging to no zone. An edge reached
      // from 0.2 to 0.5 gives 0 to 0.2 here and 0.5 to 1 after the loop.
      if (done < low) AddStreet(edge, done, low, kNoZone, grid);
      done = high;
    }
    if (done < 1) AddStreet(edge, done, 1, kNoZone, grid);
  }
}

std::vector<AreaPolygon> PolygonMaker::Draw(const Sheet& sheet) const {
  // A zone is a band of one owner, and the nearer bands have the lower numbers. One facility owns all that is merged.
  const auto owner_of = [&](const engine::ReachedStretch* reached) {
    return (settings_.merge_polygons ? sheet.stretches.front() : reached)->origin;
  };
  std::map<std::size_t, std::vector<Zone>> zones_by_owner;
  for (const engine::ReachedStretch* reached : sheet.stretches) zones_by_owner[owner_of(reached)];
  // The pairs sort by break and then by owner. Facilities 0 and 1 with breaks 5 and 10 get the
  // zones 0 and 2, and 1 and 3. An owner's zones thus line up with its breaks, provided that these
  // ascend without duplicates.
  std::set<std::pair<double, std::size_t>> bands;
  for (const auto& [owner, zones] : zones_by_owner)
    for (const double upper : facilities_.list[owner].breaks) bands.emplace(upper, owner);
  for (Zone zone = 0; const auto& [upper, owner] : bands) zones_by_owner[owner].push_back(zone++);

  const GridFrame frame = FrameFor(sheet);
  ZoneGrid grid(frame);
  AddStreetsOutOfReach(sheet, frame, grid);
  for (const engine::ReachedStretch* reached : sheet.stretches) {
    const std::vector<Zone>& zones = zones_by_owner[owner_of(reached)];
    for (std::size_t band = 0; band < zones.size(); ++band) {
      // One stretch can cross several bands, so it is cut at the breaks and each part is drawn in
      // its own zone.
      if (const auto part = facilities_.list[reached->origin].InBand(*reached, band))
        AddStreet(engine::EdgeOf(part->stretch.arc), part->stretch.from, part->stretch.to, zones[band], grid);
    }
  }
  // Cell heights are in units, and vertically a unit has the same meters on any graph, so this
  // gives the margin in cells: 200 m with cells of 10 m makes 20.
  const double margin_cells = sheet.margin / meters_per_unit_ / frame.cell_height;
  const ZoneBorders borders(frame,
                            std::move(grid).Divide(margin_cells, FinenessOf(settings_.polygons).least_patch_cells));

  std::vector<AreaPolygon> polygons;
  for (const auto& [owner, zones] : zones_by_owner) {
    const std::vector<double>& breaks = facilities_.list[owner].breaks;
    for (std::size_t band = 0; band < zones.size(); ++band) {
      // With breaks 5, 10 and 15, the last band as a ring covers 10 to 15 and takes one zone.
      // Without rings it covers 0 to 15 and takes all three.
      const std::size_t first = settings_.rings ? band : 0;
      AreaPolygon polygon{settings_.merge_polygons ? std::nullopt : std::optional(owner),
                          first == 0 ? 0 : breaks[first - 1], breaks[band],
                          borders.Outline(std::span(zones).subspan(first, band + 1 - first))};
      if (!polygon.shape.IsEmpty()) polygons.push_back(std::move(polygon));
    }
  }
  return polygons;
}

std::vector<AreaPolygon> Collate(std::vector<AreaPolygon> polygons) {
  // The upper break is negated so that, within a facility, larger areas come before smaller ones:
  // 10 and 5 sort as -10 and -5. Merged polygons have no facility, so pieces from separate sheets
  // with the same range become one shape.
  std::map<std::tuple<std::optional<std::size_t>, double, double>, std::vector<Shape>> pieces;
  for (AreaPolygon& polygon : polygons)
    pieces[{polygon.facility, -polygon.upper, polygon.lower}].push_back(std::move(polygon.shape));
  polygons.clear();
  for (const auto& [key, shapes] : pieces) {
    const auto& [facility, minus_upper, lower] = key;
    polygons.push_back({facility, lower, -minus_upper, UnionOf(shapes)});
  }
  return polygons;
}

}  // namespace trellion::service_area
