/*
 * Fills a point feature class with the traffic incidents of a request's regions. UpdateIncidents
 * checks the class, reads the time zone polygons and downloads every region before it opens an
 * edit session, in which ReplaceRegion deletes a region's old rows and inserts the new ones. For
 * each incident TimeZoneMap finds the zone around its position, from which the local times follow.
 * The table kColumns drives the schema, the check of a reused class and the values of each row, so
 * a column is added or renamed there alone.
 */
#include "host/traffic/incidents.h"

#include "host/api/workspaces.h"
#include "host/traffic/feeds.h"
#include "platform/format.h"

namespace trellion::traffic {
namespace {

/// An incident with all that its row holds.
struct Report {
  // The views and the reference borrow from ReplaceRegion's arguments, so a report must not
  // outlive the turn of the loop that builds it.
  StringView provider;
  StringView region;
  const Incident& incident;
  String zone;

  // Null when the feed gave no time or when the position lies in no zone, so that the UTC columns
  // are then the only times in the row.
  Variant Local(const std::optional<Date>& utc) const {
    return utc && !zone.empty() ? UtcToLocal(*utc, zone) : std::nullopt;
  }
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. A new entry also makes CheckClass refuse classes that were created without that
// column.
constexpr struct {
  StringView name;
  FieldType type;
  Variant (*value)(const Report&);
} kColumns[] = {
    {u"Provider", FieldType::Text, [](const Report& r) -> Variant { return r.provider; }},
    {u"Region", FieldType::Text, [](const Report& r) -> Variant { return r.region; }},
    {u"IncidentID", FieldType::Text, [](const Report& r) -> Variant { return r.incident.id; }},
    {u"IncidentType", FieldType::Text, [](const Report& r) -> Variant { return r.incident.type; }},
    {u"Severity", FieldType::Text, [](const Report& r) -> Variant { return r.incident.severity; }},
    {u"Description", FieldType::Text, [](const Report& r) -> Variant { return r.incident.description; }},
    {u"StartTimeUTC", FieldType::Date, [](const Report& r) -> Variant { return r.incident.start_utc; }},
    {u"EndTimeUTC", FieldType::Date, [](const Report& r) -> Variant { return r.incident.end_utc; }},
    {u"TimeZone", FieldType::Text, [](const Report& r) { return r.zone.empty() ? Variant::Null() : r.zone; }},
    {u"StartTime", FieldType::Date, [](const Report& r) { return r.Local(r.incident.start_utc); }},
    {u"EndTime", FieldType::Date, [](const Report& r) { return r.Local(r.incident.end_utc); }},
};

class TimeZoneMap {
 public:
  HRESULT Read(const TimeZoneBoundaries& boundaries) {
    // Boundaries are optional. Without them the list stays empty, and ZoneAt has nothing to match.
    if (!boundaries.zones) return S_OK;
    reference_ = boundaries.zones->SpatialReference();
    const std::int32_t id = boundaries.zones->FindField(boundaries.id_field);
    return ForEachRow(*boundaries.zones, {}, [&](IRow& row) {
      // Rows without a shape are skipped. The envelope is worked out once here, because ZoneAt
      // compares it with every incident.
      if (const auto area = row.Geometry()) zones_.push_back({area, EnvelopeOf(area->Coordinates()), row.Text(id)});
      return S_OK;
    });
  }

  /// Empty outside all zones.
  HRESULT ZoneAt(IGeometry& place, String* name) const {
    ComPtr<IGeometry> projected;
    // The one point is brought into the zones' reference, which is cheaper than projecting every
    // polygon and is needed before coordinates can be compared.
    RETURN_IF_FAILED(ProjectGeometry(&place, reference_.Get(), &projected));
    const Coordinate point = projected->Coordinates().points.front();
    for (const auto& [area, box, id] : zones_) {
      // The box test spares most polygons the costly exact test. A point on the edge of the box
      // passes, and Contains decides.
      if (point.x < box.x_min || point.x > box.x_max || point.y < box.y_min || point.y > box.y_max) continue;
      if (!Contains(area->Coordinates(), point)) continue;
      // Converting a default date is only a trial that shows whether the id names a time zone. A
      // bad name is thus reported only when an incident falls in its polygon. Where zones overlap,
      // the first one read wins.
      if (UtcToLocal(Date{}, id)) return Return(name, id);
      return Failure(E_INVALIDARG, Format(u"\"%s\" is no time zone. Use names such as Europe/Berlin.", id));
    }
    return Return(name, String());
  }

 private:
  struct Zone {
    ComPtr<IGeometry> area;
    Envelope box;
    String id;
  };

  ComPtr<ISpatialReference> reference_;
  std::vector<Zone> zones_;
};

/// An existing class is reused, and it could be anything.
HRESULT CheckClass(const IFeatureClass& incidents) {
  bool fits = incidents.ShapeType() == GeometryType::Point;
  for (const auto& column : kColumns) fits &= incidents.FindField(column.name) != kNoField;
  return fits ? S_OK
              : Failure(E_INVALIDARG,
                        Format(u"%s is not a class of traffic incidents. Choose another name.", incidents.Name()));
}

HRESULT ReplaceRegion(StringView provider, StringView region, const std::vector<Incident>& found,
                      const TimeZoneMap& zones, IFeatureClass& incidents) {
  // Deleting comes first, and happens even when nothing was found, so that incidents which have
  // ended disappear. Rows of other providers and regions stay.
  RETURN_IF_FAILED(incidents.DeleteRows(
      {.where = Format(u"Provider = %s AND Region = %s", QuoteText(provider), QuoteText(region))}));
  ComPtr<ISpatialReference> globe;
  RETURN_IF_FAILED(SpatialReferenceFromId(kWgs84, &globe));
  ComPtr<IInsertCursor> cursor;
  RETURN_IF_FAILED(incidents.OpenInsertCursor(&cursor));
  // One buffer serves all rows. That works because each turn sets the shape and every column,
  // nulls included, so nothing is carried over from the incident before.
  const ComPtr<IRowBuffer> row = incidents.CreateRowBuffer();
  for (const Incident& incident : found) {
    const ComPtr<IGeometry> place = MakeGeometry(PointShape(incident.position), globe.Get());
    Report report{provider, region, incident, {}};
    RETURN_IF_FAILED(zones.ZoneAt(*place, &report.zone));
    RETURN_IF_FAILED(row->SetGeometry(place.Get()));
    for (const auto& column : kColumns)
      RETURN_IF_FAILED(row->SetValue(row->Fields().Find(column.name), column.value(report)));
    RETURN_IF_FAILED(cursor->Insert(*row));
  }
  return cursor->Flush();
}

}  // namespace

HRESULT IncidentFields(FieldDefs* fields) {
  GeometryDef geometry{GeometryType::Point};
  RETURN_IF_FAILED(SpatialReferenceFromId(kWgs84, &geometry.spatial_reference));
  *fields = {ObjectIdField(), ShapeField(geometry)};
  for (const auto& column : kColumns) fields->Add({String(column.name), column.type});
  return S_OK;
}

HRESULT UpdateIncidents(const TrafficRequest& request, const TimeZoneBoundaries& boundaries, IFeatureClass& incidents,
                        ITrackCancel* cancel) {
  // This comes before the downloads, so that an unsuitable class is refused without waiting for a
  // server.
  RETURN_IF_FAILED(CheckClass(incidents));
  TimeZoneMap zones;
  RETURN_IF_FAILED(zones.Read(boundaries));
  // Keyed by region, so a region that is requested twice is downloaded and replaced once. A region
  // without incidents still gets an entry, which ReplaceRegion needs to clear its old rows.
  std::map<String, std::vector<Incident>> found;
  for (const String& region : request.regions)
    if (!found.contains(region)) RETURN_IF_FAILED(DownloadIncidents(request, region, cancel, &found[region]));

  // The session opens only when every download has succeeded, so a server that fails leaves the
  // existing rows as they were.
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(incidents));
  for (const auto& [region, list] : found)
    RETURN_IF_FAILED(ReplaceRegion(request.provider.name, region, list, zones, incidents));
  return edits.Save();
}

}  // namespace trellion::traffic
