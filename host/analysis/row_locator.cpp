/*
 * Writes network locations into table rows, either by searching from a row's shape or from a
 * location found earlier. Both ways for points end in Write, which sets the location, status and
 * snap fields together; lines and polygons get their ranges through the second Place.
 * LocateNewRows runs a RowLocator over each class of a context that has rows without a location.
 */
#include "host/analysis/row_locator.h"

#include "platform/format.h"

namespace trellion {

// The column members are initialized from `fields_`, which therefore has to stay declared before
// them.
RowLocator::RowLocator(INetworkLocator& locator, const ITable& table, std::optional<double> snap_offset)
    : locator_(locator), fields_(table.Fields()), reference_(table.SpatialReference()), snap_offset_(snap_offset) {
  // Beside a street there is no telling the height.
  if (snap_offset_ && geometry_.has_z) snap_offset_ = 0;
}

HRESULT RowLocator::Search(IRowBuffer& row, std::optional<Bearing> bearing) {
  const ComPtr<IGeometry> shape = row.Geometry();
  if (geometry_.type != GeometryType::Point) {
    LocationRanges ranges;
    // A row without a shape goes on with empty ranges and so ends as S_FALSE.
    if (shape) RETURN_IF_FAILED(locator_.LocateRanges(*shape, &ranges));
    return Place(row, ranges);
  }

  LocatedPoint located;
  const auto approach = static_cast<CurbApproach>(row.Integer(curb_approach_).value_or(0));
  if (shape) RETURN_IF_FAILED(locator_.Locate(*shape, {approach, bearing}, &located));
  // An empty location is written too, so that values from an earlier search do not remain.
  if (!located.location.IsLocated()) return Write(row, {}, LocationStatus::NotLocated);
  return Write(row, located, located.nearest_is_closed ? LocationStatus::NearestIsClosed : LocationStatus::Ok);
}

HRESULT RowLocator::Place(IRowBuffer& row, const NetworkLocation& location) {
  const std::optional<Coordinate> point = locator_.PointAt(location, 0);
  if (!point) {
    // Tells why there is no point. A location with position 0.4 names a place on a feature, so the
    // element is missing; with position 1.2 the values themselves are invalid.
    const bool is_on_feature = 0 <= location.position && location.position <= 1;
    const LocationStatus status = !location.IsLocated() ? LocationStatus::NotLocated
                                  : is_on_feature       ? LocationStatus::ElementMissing
                                                        : LocationStatus::InvalidValues;
    return Write(row, {location}, status);
  }

  const ComPtr<IGeometry> shape = row.Geometry();
  // An existing shape is kept, and the distance is measured from it. A missing or empty one is
  // filled first, because `front()` below needs a coordinate.
  if (!shape || shape->Coordinates().IsEmpty()) RETURN_IF_FAILED(row.SetShape(PointShape(*point, geometry_.has_z)));
  const double distance = DistanceInMeters(row.Geometry()->Coordinates().points.front(), *point, reference_.Get());
  return Write(row, {location, *point, distance}, LocationStatus::Ok);
}

HRESULT RowLocator::Place(IRowBuffer& row, const LocationRanges& ranges) {
  // Adds up over all rows, for RangeCount.
  range_count_ += ranges.size();
  RETURN_IF_FAILED(row.SetValue(ranges_, RangesValue(ranges)));
  return ranges.empty() ? S_FALSE : S_OK;
}

HRESULT RowLocator::Write(IRowBuffer& row, const LocatedPoint& located, LocationStatus status) {
  const bool found = status == LocationStatus::Ok || status == LocationStatus::NearestIsClosed;
  // Snap point and distance become null for a row that was not found, while the location fields
  // keep the values given: an invalid position of 1.2 is still written, next to its status.
  const auto measure = [found](double value) { return found ? Variant(value) : Variant::Null(); };
  const NetworkLocation& location = located.location;
  RETURN_IF_FAILED(row.SetValue(location_.source_id, location.source_id));
  RETURN_IF_FAILED(row.SetValue(location_.source_oid, location.source_oid));
  RETURN_IF_FAILED(row.SetValue(location_.position, location.position));
  RETURN_IF_FAILED(row.SetValue(location_.side, static_cast<std::int32_t>(location.side)));
  RETURN_IF_FAILED(row.SetValue(status_, static_cast<std::int32_t>(status)));
  RETURN_IF_FAILED(row.SetValue(snap_x_, measure(located.point.x)));
  RETURN_IF_FAILED(row.SetValue(snap_y_, measure(located.point.y)));
  RETURN_IF_FAILED(row.SetValue(distance_, measure(located.distance_in_meters)));
  if (!found) return S_FALSE;

  // No offset leaves the shape alone, but an offset of 0, as rows with heights get, still moves
  // the point onto its location.
  if (!snap_offset_) return S_OK;
  const std::optional<Coordinate> snapped = locator_.PointAt(location, *snap_offset_);
  if (snapped) return row.SetShape(PointShape(*snapped, geometry_.has_z));
  // A place that has no point of its own keeps the row's shape; only the offset is refused.
  if (!locator_.PointAt(location, 0)) return S_OK;
  return Failure(E_INVALIDARG, Format(u"The snap offset of %s meters reaches beyond the network's extent. Give a "
                                        u"smaller snap offset.",
                                        ToString(*snap_offset_)));
}

HRESULT LocateNewRows(INetworkContext& context, ITrackCancel* cancel) {
  ComPtr<INetworkLocator> locator;
  for (const ClassDefinition& definition : context.ClassDefinitions()) {
    if (!definition.IsLocationClass()) continue;
    ComPtr<ITable> table;
    RETURN_IF_FAILED(context.OpenClass(definition.name, &table));
    // Classes hold either location fields or ranges, and a null in the respective field marks a
    // row that is still to be located.
    const StringView location = definition.HasLocationFields() ? location_field::kSourceId : location_field::kRanges;
    std::vector<ObjectId> ids;
    RETURN_IF_FAILED(table->Select({.where = QuoteFieldName(location) + u" IS NULL"}, &ids));
    if (ids.empty()) continue;

    // Opened for the first class that has such rows and then shared, so a context with nothing to
    // locate opens none.
    if (!locator)
      RETURN_IF_FAILED(OpenLocator(*context.Network(), context.Locator(), &context.Solver()->Settings(), &locator));
    RowLocator rows(*locator, *table);
    // Takes the count before the ids are moved into the query below.
    ProgressScope progress(cancel, Concat(u"Locating ", definition.name), std::ssize(ids));
    RETURN_IF_FAILED(ForEachRow(*table, {.object_ids = std::move(ids)}, [&](IRow& row) {
      // S_FALSE is no failure, so a row that is not on the network is stored as well, with its
      // status.
      RETURN_IF_FAILED(rows.Search(row));
      RETURN_IF_FAILED(row.Store());
      return progress.Step();
    }));
  }
  return S_OK;
}

}  // namespace trellion
