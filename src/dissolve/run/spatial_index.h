#pragma once

#include <map>
#include <vector>

#include "host/api/tables.h"

namespace trellion::dissolve {

/// Counts shapes by size, to choose the grid of their spatial index.
class ExtentHistogram {
 public:
  /// A shape without extent is not counted.
  void RecordExtent(const Shape& shape);

  /// Finest first; none when nothing was counted. The finest cell is about as large as four in five of the shapes, and
  /// coarser levels follow while the largest shape would cover thousands of cells.
  std::vector<double> ComputeGridSizes() const;

 private:
  std::map<std::int32_t, std::int64_t> counts_;  ///< By 100 times the logarithm of the longer side.
  std::int64_t total_ = 0;
  Envelope largest_;
};

/// Gives a class a spatial index unless it has one, on `grid_sizes` unless it has a grid of its own.
HRESULT EnsureSpatialIndex(IFeatureClass& features, const std::vector<double>& grid_sizes);

/// Replaces a class's spatial index by one that suits its shapes.
HRESULT CreateSpatialIndex(IFeatureClass& features, const ExtentHistogram& extents);

}  // namespace trellion::dissolve
