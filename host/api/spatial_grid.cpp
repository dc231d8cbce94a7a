#include "host/api/spatial_grid.h"

#include <algorithm>

namespace trellion {

HRESULT CalculateGridSizes(IFeatureClass& features, std::vector<double>* sizes) {
  constexpr int kSampleSize = 1000;
  constexpr double kLevelRatio = 10;

  ComPtr<ICursor> cursor;
  RETURN_IF_FAILED(features.Search({.sub_fields = {features.ShapeFieldName()}}, Recycling::On, &cursor));
  double total = 0;
  int count = 0;
  for (ComPtr<IRow> row; count < kSampleSize; ++count) {
    const HRESULT fetched = cursor->Next(&row);
    RETURN_IF_FAILED(fetched);
    if (fetched != S_OK) break;
    const ComPtr<IGeometry> geometry = row->Geometry();
    const Envelope box = geometry ? EnvelopeOf(geometry->Coordinates()) : Envelope();
    total += std::max(box.Width(), box.Height());
  }

  const double finest = total > 0 ? total / count : 1;
  return Return(sizes, std::vector{finest, finest * kLevelRatio, finest * kLevelRatio * kLevelRatio});
}

}  // namespace trellion
