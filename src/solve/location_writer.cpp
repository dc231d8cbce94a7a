/*
 * Locates the features of a class on the network and writes the results back into their rows.
 * CalculateAndWriteLocations opens a bulk edit and a cursor, then hands rows one at a time to a
 * LocationWriter, which has looked up its column indices once from the cursor's fields. Points get
 * a single location, other shapes get ranges. S_OK and S_FALSE sort rows into located and
 * unlocated, and the counts are reported after the edits are saved.
 */
#include "src/solve/location_writer.h"

#include <utility>

#include "src/framework/edit_guards.h"
#include "src/framework/search_criteria.h"
#include "src/resources/framework_texts.h"
#include "src/solve/locating.h"
#include "src/solve/location_fields.h"

namespace trellion {
namespace {

constexpr std::int32_t kFeaturesPerProgressMessage = 10;
constexpr double kNoDistance = -1;

/// A text field of that name is the user's own, and is not written over.
std::int32_t StatusField(const FieldDefs& fields) {
  const std::int32_t index = fields.Find(location_field::kStatus);
  return index != kNoField && IsNumeric(fields[index].type) ? index : kNoField;
}

// An absent field counts as success, so callers can offer values for fields that the table or the
// parameters leave out.
HRESULT SetIfPresent(IRow& row, std::int32_t field, Variant value) {
  return field == kNoField ? S_OK : row.SetValue(field, std::move(value));
}

class LocationWriter {
 public:
  LocationWriter(INetworkLocator& locator, ISpatialReference* network_reference, const GPParameters& parameters,
                 const FieldDefs& fields)
      : locator_(locator),
        network_reference_(network_reference),
        indices_(FindLocationFieldIndices(parameters, fields)),
        status_(StatusField(fields)),
        curb_approach_(fields.Find(location_field::kCurbApproach)) {}

  // Both answer S_FALSE for a feature that is not located.

  HRESULT WritePoint(IRow& row, const IGeometry& point) {
    LocatedPoint located;
    const auto approach = static_cast<CurbApproach>(row.Integer(curb_approach_).value_or(0));
    // A failed call leaves the row unwritten. A call that succeeds without a location goes on: the
    // row gets the distance -1 and the status NotLocated and is stored before S_FALSE is returned.
    if (FAILED(locator_.Locate(point, {approach}, &located))) return Skip();
    const NetworkLocation& location = located.location;
    const Coordinate place = location.IsLocated() ? located.point : Coordinate();
    double distance = kNoDistance;
    if (location.IsLocated()) RETURN_IF_FAILED(DistanceToLocatedPointInMeters(point, place, &distance));

    const std::pair<LocationField, Variant> values[] = {
        {LocationField::SourceId, location.source_id},
        {LocationField::SourceOid, location.source_oid},
        {LocationField::Position, location.position},
        {LocationField::Side, static_cast<std::int32_t>(location.side)},
        {LocationField::SnapX, place.x},
        {LocationField::SnapY, place.y},
        {LocationField::SnapZ, place.z},
        {LocationField::Distance, distance},
    };
    for (const auto& [field, value] : values) RETURN_IF_FAILED(SetIfPresent(row, indices_[field], value));
    const LocationStatus status = location.IsLocated() ? LocationStatus::Ok : LocationStatus::NotLocated;
    RETURN_IF_FAILED(SetIfPresent(row, status_, static_cast<std::int32_t>(status)));
    RETURN_IF_FAILED(row.Store());
    return location.IsLocated() ? S_OK : S_FALSE;
  }

  HRESULT WriteRanges(IRow& row, const IGeometry& shape) {
    LocationRanges ranges;
    if (FAILED(locator_.LocateRanges(shape, &ranges))) return Skip();
    RETURN_IF_FAILED(SetIfPresent(row, indices_[LocationField::Ranges], RangesValue(ranges)));
    return row.Store();
  }

 private:
  static HRESULT Skip() {
    ClearErrorInfo();
    return S_FALSE;
  }

  /// Measured in the feature's own coordinate system.
  HRESULT DistanceToLocatedPointInMeters(const IGeometry& point, Coordinate located, double* meters) const {
    ISpatialReference* reference = point.SpatialReference() ? point.SpatialReference() : network_reference_;
    RETURN_IF_FAILED(ProjectPoints({&located, 1}, network_reference_, reference));
    return Return(meters, DistanceInMeters(point.Coordinates().points.front(), located, reference));
  }

  // The locator and the network reference are held without ownership and must outlive the writer.
  INetworkLocator& locator_;
  ISpatialReference* network_reference_;
  const LocationFieldIndices indices_;
  const std::int32_t status_;
  const std::int32_t curb_approach_;
};

}  // namespace

HRESULT CalculateAndWriteLocations(GPTQFunctionBase& tool, IFeatureClass& features, const String& name,
                                   INetworkLocator& locator, ISpatialReference* network_reference,
                                   const GPParameters& parameters, ITrackCancel* cancel, IGPMessages& messages) {
  if (!features.IsWritable()) return tool.Fail(E_FAIL, messages, message::kCannotEditFeatures);
  BulkEdit edits;
  if (const HRESULT started = edits.Start(features); FAILED(started)) return tool.FailToStartEditing(started, messages);
  ComPtr<ICursor> rows;
  std::int32_t count = 0;
  if (const HRESULT opened = OpenInputRowCursor(features, {}, Recycling::On, &rows, &count); FAILED(opened))
    return tool.Fail(opened, messages, message::kCannotReadFeatures);

  // Uses the cursor's own fields, so the indices match the rows it gives.
  LocationWriter writer(locator, network_reference, parameters, rows->Fields());
  const bool holds_points = features.ShapeType() == GeometryType::Point;
  ProgressScope progress(cancel, {}, count);
  const ComPtr<IStepProgressor> progressor = cancel ? cancel->Progressor() : nullptr;
  std::int32_t read = 0;
  std::int32_t located = 0;
  std::vector<UnlocatedRow> unlocated;
  const std::int32_t name_field = rows->Fields().Find(u"Name");
  const HRESULT result = ForEachRow(*rows, [&](IRow& row) {
    RETURN_IF_FAILED(progress.Step());
    // The count is tested before it goes up, so messages come at 0, 10, 20 and so on.
    if (progressor && read % kFeaturesPerProgressMessage == 0)
      progressor->SetMessage(FormatMessage(text::kCalculatingLocations, name, read, count));
    ++read;
    const ComPtr<IGeometry> shape = row.Geometry();
    // A row without geometry is not written and counts as unlocated.
    const HRESULT written = !shape         ? S_FALSE
                            : holds_points ? writer.WritePoint(row, *shape)
                                           : writer.WriteRanges(row, *shape);
    if (written == S_OK) ++located;
    // The id and name are copied out because a recycling cursor reuses its row for the next one.
    if (written == S_FALSE) unlocated.push_back({row.Id(), name_field == kNoField ? String() : row.Text(name_field)});
    // S_FALSE becomes S_OK here, so the loop gets S_OK for an unlocated feature and a failure code
    // just for a real failure.
    return SUCCEEDED(written) ? S_OK : written;
  });

  // A cancel is told as an abort, not as an error, and returns without Save.
  if (result == E_ABORT) {
    messages.AddAbort(LoadText(text::kCancelled));
    return result;
  }
  // Save runs just when the loop succeeded, and its own failure is reported the same way; no
  // counts are given after either.
  RETURN_IF_FAILED(tool.ReportError(FAILED(result) ? result : edits.Save(), messages));
  ReportLocatedCount(located, read, unlocated, messages);
  return S_OK;
}

}  // namespace trellion
