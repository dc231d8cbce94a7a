#pragma once

#include <vector>

#include "host/api/tables.h"

namespace trellion {

/// The grid of a feature class's spatial index, which its geometry field records.
struct ISpatialGrid : IUnknown {
  static constexpr Guid kIid = "439A0D51-7C25-4E68-91B3-5A0E8D27F6C4"_guid;

  virtual HRESULT SetGridSizes(const std::vector<double>& sizes) = 0;
};

/// Three grid sizes that suit a sample of the features. Stands for the grid calculator (8F0B30E1, 954FD652).
HRESULT CalculateGridSizes(IFeatureClass& features, std::vector<double>* sizes);

}  // namespace trellion
