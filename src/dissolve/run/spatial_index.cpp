/*
 * Chooses grid sizes for spatial indexes from the sizes of the shapes, and creates or replaces
 * such indexes. Each shape is recorded in a histogram first; the grid is computed from the counts
 * and the largest box once all shapes are in.
 */
#include "src/dissolve/run/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/api/spatial_grid.h"

namespace trellion::dissolve {
namespace {

constexpr std::int32_t kKeysPerPower = 100;
constexpr double kShareInOneCell = 0.8;
constexpr double kMostCellsPerShape = 8000;
constexpr double kLevelRatio = 89;  // The root of the above, rounded down.
constexpr std::size_t kMostLevels = 3;

// The index is recognised by the shape field it covers, not by its name, so it is found whatever
// it was called when created.
std::optional<IndexDef> SpatialIndexOf(const IFeatureClass& features) {
  for (const IndexDef& index : features.Indexes()) {
    if (ContainsIgnoringCase(index.fields, features.ShapeFieldName())) return index;
  }
  return std::nullopt;
}

HRESULT AddSpatialIndex(IFeatureClass& features, const String& name, const std::vector<double>& grid_sizes) {
  ComPtr<ISpatialGrid> grid;
  RETURN_IF_FAILED(Query(&features, &grid));
  // The grid sizes are set before the index is added, so that it is built on them.
  RETURN_IF_FAILED(grid->SetGridSizes(grid_sizes));
  return features.AddIndex({name, {features.ShapeFieldName()}});
}

}  // namespace

void ExtentHistogram::RecordExtent(const Shape& shape) {
  const Envelope box = EnvelopeOf(shape);
  const double size = std::max(box.Width(), box.Height());
  if (size <= 0 || !std::isfinite(size)) return;
  // Largest means by area here, while the histogram goes by the longer side. A level or upright
  // line has no area and never takes this place.
  if (box.Width() * box.Height() > largest_.Width() * largest_.Height()) largest_ = box;
  // A size of 10 has the logarithm 2.3026 and is counted under key 230.
  ++counts_[static_cast<std::int32_t>(std::trunc(kKeysPerPower * std::log(size) + 0.5))];
  ++total_;
}

std::vector<double> ExtentHistogram::ComputeGridSizes() const {
  auto wanted = static_cast<std::int64_t>(static_cast<double>(total_) * kShareInOneCell);
  // The map runs from small to large, so this stops at the size that completes the wanted share.
  // With counts of 5, 2 and 3, `wanted` goes from 8 to 3, 1 and -2, and the third key is taken.
  const auto typical = std::ranges::find_if(counts_, [&](const auto& entry) { return (wanted -= entry.second) <= 0; });
  if (typical == counts_.end()) return {};

  // The division drops the fraction: key 230 gives power 2 and a cell of about 7.39.
  const std::int32_t whole_power = typical->first / kKeysPerPower;
  std::vector<double> sizes = {std::exp(whole_power)};
  const auto cells_covered = [&](double cell) {
    // The box is widened by one cell on each side. A box of 100 by 100 covers 10404 cells of size
    // 1, so a level of 89 is added; it covers fewer than 10 of those, and the loop ends.
    return (largest_.Width() + 2 * cell) * (largest_.Height() + 2 * cell) / (cell * cell);
  };
  while (sizes.size() < kMostLevels && cells_covered(sizes.back()) >= kMostCellsPerShape)
    sizes.push_back(kLevelRatio * sizes.back());
  return sizes;
}

HRESULT EnsureSpatialIndex(IFeatureClass& features, const std::vector<double>& grid_sizes) {
  if (SpatialIndexOf(features)) return S_FALSE;
  const std::vector<double> own = features.ShapeFieldDef().geometry.grid_sizes;
  return AddSpatialIndex(features, u"SHAPE_IDX", own.empty() ? grid_sizes : own);
}

HRESULT CreateSpatialIndex(IFeatureClass& features, const ExtentHistogram& extents) {
  const std::optional<IndexDef> index = SpatialIndexOf(features);
  const std::vector<double> sizes = extents.ComputeGridSizes();
  // Both conditions are checked before the old index is deleted, so a class without recorded
  // extents keeps the one it has.
  if (!index || sizes.empty()) return S_FALSE;
  RETURN_IF_FAILED(features.DeleteIndex(index->name));
  return AddSpatialIndex(features, u"ShapeIdx", sizes);
}

}  // namespace trellion::dissolve
