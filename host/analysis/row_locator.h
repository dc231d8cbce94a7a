#pragma once

#include <optional>

#include "host/analysis/graph_places.h"
#include "host/api/analysis_classes.h"
#include "host/api/locator.h"
#include "host/api/network_context.h"
#include "host/api/tables.h"

namespace trellion {

/// Fills the location fields of the rows of one class. Its methods answer S_FALSE for a row that is not on the network.
class RowLocator {
 public:
  /// With `snap_offset`, in meters, points are moved to that distance from their location.
  RowLocator(INetworkLocator& locator, const ITable& table, std::optional<double> snap_offset = std::nullopt);

  /// Searches by the row's own shape.
  HRESULT Search(IRowBuffer& row, std::optional<Bearing> bearing = std::nullopt);
  /// Takes a location or ranges that were found earlier. A point without a shape is given one.
  HRESULT Place(IRowBuffer& row, const NetworkLocation& location);
  HRESULT Place(IRowBuffer& row, const LocationRanges& ranges);

  /// How many ranges all the lines and polygons so far cover.
  std::size_t RangeCount() const { return range_count_; }

 private:
  HRESULT Write(IRowBuffer& row, const LocatedPoint& located, LocationStatus status);

  INetworkLocator& locator_;
  const FieldDefs fields_;
  const ComPtr<ISpatialReference> reference_;
  std::optional<double> snap_offset_;
  const LocationColumns location_ = LocationColumns::In(fields_);
  const std::int32_t ranges_ = fields_.Find(location_field::kRanges);
  const std::int32_t curb_approach_ = fields_.Find(location_field::kCurbApproach);
  const std::int32_t status_ = fields_.Find(location_field::kStatus);
  const std::int32_t snap_x_ = fields_.Find(location_field::kSnapX);
  const std::int32_t snap_y_ = fields_.Find(location_field::kSnapY);
  const std::int32_t distance_ = fields_.Find(location_field::kDistance);
  const GeometryDef geometry_ = fields_[fields_.Find(FieldType::Geometry)].geometry;
  std::size_t range_count_ = 0;
};

/// Locates the rows that came into a context's classes by other means than the loader, with the context's own settings.
HRESULT LocateNewRows(INetworkContext& context, ITrackCancel* cancel);

}  // namespace trellion
