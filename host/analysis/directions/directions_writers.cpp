/*
 * Writes directions into tables. The feature writer makes a point for each item and a line for
 * each stretch between stops; its calls run Prepare, CreateClasses, Generate, and one job carries
 * the context, settings and tables from call to call. The table writer reads such points back and
 * joins their texts into one row per route.
 */
#include "host/analysis/directions/directions_writers.h"

#include <optional>

#include "host/analysis/directions/narrator.h"
#include "host/analysis/solvers/row_editor.h"

namespace trellion {
namespace {

constexpr std::int32_t kTextLength = 1024;

/// The field of a direction point that refers to a row of each class.
constexpr std::pair<StringView, StringView> kStopFields[] = {{analysis_class::kStops, u"StopID"},
                                                             {analysis_class::kFacilities, u"FacilityID"},
                                                             {analysis_class::kIncidents, u"IncidentID"}};

// WriteRoute sets these fields by name, and the table writer looks up RouteID and Text, so a new
// name has to be changed there too.
FieldDefs PointFields(const GeometryDef& geometry) {
  FieldDefs fields{ObjectIdField(),
                   ShapeField(geometry),
                   {u"RouteID", FieldType::Long},
                   {u"Sequence", FieldType::Long},
                   {u"Maneuver", FieldType::Long},
                   {u"Text", FieldType::Text, kTextLength},
                   {u"LocalTime", FieldType::Date}};
  for (const auto& [class_name, field] : kStopFields) fields.Add({String(field), FieldType::Long});
  return fields;
}

FieldDefs LineFields(const GeometryDef& geometry) {
  return {ObjectIdField(),
          ShapeField(geometry),
          {u"RouteID", FieldType::Long},
          {u"DirectionPointID", FieldType::Long},
          {u"Meters", FieldType::Double},
          {u"Minutes", FieldType::Double}};
}

HRESULT WriteRoute(const RouteDirections& route, OutputRows& points, OutputRows& lines) {
  // Set once per route, which relies on the values staying in place from one Insert to the next.
  points.Set(u"RouteID", route.route_id);
  lines.Set(u"RouteID", route.route_id);
  std::int32_t sequence = 0;
  for (const DirectionsItem& item : route.items) {
    const Shape& line = item.geometry->Coordinates();
    points.SetShape(PointShape(line.points.front(), line.has_z), item.geometry->SpatialReference());
    points.Set(u"Sequence", ++sequence);
    points.Set(u"Maneuver", static_cast<std::int32_t>(item.maneuver));
    points.Set(u"Text", item.text);
    points.Set(u"LocalTime", item.time);
    // Sets all three fields on each row and empties those of the other classes, so that the ID of
    // an earlier stop does not remain.
    for (const auto& [class_name, field] : kStopFields)
      points.Set(field, item.stop_class == class_name ? item.stop_id : std::nullopt);
    ObjectId point_id = 0;
    // The point goes in first because the line below stores its new ID.
    RETURN_IF_FAILED(points.Insert(&point_id));
    // A stop is a place without a stretch of its own, so it gets a point and no line.
    if (item.stop_id) continue;

    lines.SetShape(line, item.geometry->SpatialReference());
    lines.Set(u"DirectionPointID", point_id);
    lines.Set(u"Meters", item.length);
    lines.Set(u"Minutes", item.minutes);
    RETURN_IF_FAILED(lines.Insert());
  }
  return S_OK;
}

}  // namespace

// Fails before a table has been made if the analysis has no directions agent or the network does
// not support directions.
HRESULT DirectionsFeatureWriter::Prepare(INetworkContext& context, DirectionsFeatureJob* job) {
  const ComPtr<IDirectionsAgent> agent = context.DirectionsAgent();
  if (!agent) return Failure(E_INVALIDARG, u"This kind of analysis has no routes to give directions for.");
  RETURN_IF_FAILED(directions::RequireDirections(context.NetworkElement()->Definition()));
  return Return(job, DirectionsFeatureJob{&context, agent->Settings()});
}

HRESULT DirectionsFeatureWriter::CreateClasses(IDatasetContainer& container, StringView points_name,
                                               StringView lines_name, DirectionsFeatureJob* job) {
  // Every analysis has point barriers, and their shapes are of the kind that all its classes have.
  ClassDefinition barriers;
  RETURN_IF_FAILED(job->context->FindClassDefinition(analysis_class::kPointBarriers, &barriers));
  // The barriers' geometry serves as a model: its type is already the one for the points table,
  // and it brings the z setting along. A spatial reference in the settings replaces its own.
  GeometryDef geometry = barriers.fields[barriers.fields.Find(FieldType::Geometry)].geometry;
  if (job->settings.spatial_reference) geometry.spatial_reference = job->settings.spatial_reference;

  // Copied after the reference has been settled, so both tables share it and differ only in type.
  GeometryDef line_geometry = geometry;
  line_geometry.type = GeometryType::Polyline;
  const TableSchema schemas[] = {{String(points_name), PointFields(geometry)},
                                 {String(lines_name), LineFields(line_geometry)}};
  std::vector<ComPtr<ITable>> tables;
  RETURN_IF_FAILED(container.CreateTables(schemas, &tables));
  // The tables are taken in the order of the schemas above, points first.
  job->points = tables[0];
  job->lines = tables[1];
  return S_OK;
}

HRESULT DirectionsFeatureWriter::Generate(const DirectionsFeatureJob& job, ITrackCancel* cancel) {
  if (!job.context || !job.points || !job.lines) return E_INVALIDARG;
  // Works on a copy, so the output type and units fixed below hold for this run and leave the job
  // as it is.
  DirectionsSettings settings = job.settings;
  settings.output_type = DirectionsOutputType::Standard;
  // The field Meters stores an item's length as it comes, so the narrator has to measure in meters
  // whatever the user chose.
  settings.length_units = NetworkUnits::Meters;
  OutputRows points;
  OutputRows lines;
  RETURN_IF_FAILED(points.Open(*job.points));
  RETURN_IF_FAILED(lines.Open(*job.lines));
  // Routes are written one by one as the narrator hands them over, so no list of them is gathered
  // here.
  RETURN_IF_FAILED(directions::Narrate(*job.context, settings, {}, cancel,
                                       [&](const RouteDirections& route) { return WriteRoute(route, points, lines); }));
  RETURN_IF_FAILED(points.Flush());
  return lines.Flush();
}

HRESULT DirectionsTableWriter::CreateTable(IDatasetContainer& container, StringView name, ComPtr<ITable>* table) {
  // Text has no length here, as it holds all the steps of a route, while the text of a single
  // point is limited to 1024.
  return container.CreateTable(name, {ObjectIdField(), {u"RouteID", FieldType::Long}, {u"Text", FieldType::Text}},
                               table);
}

HRESULT DirectionsTableWriter::Generate(ITable& points, ITable& table, ITrackCancel* cancel) {
  const std::int32_t route_field = points.FindField(u"RouteID");
  const std::int32_t text_field = points.FindField(u"Text");
  OutputRows rows;
  RETURN_IF_FAILED(rows.Open(table));
  // Sorted by route, so that only one route's steps are held at a time.
  std::optional<ObjectId> route_id;
  StringArray steps;
  // Writes the route gathered so far and clears its steps, which also restarts their numbering.
  // Before the first point there is no route yet, so an empty points table gives no rows.
  const auto write_route = [&] {
    if (!route_id) return S_OK;
    rows.Set(u"RouteID", *route_id);
    rows.Set(u"Text", Join(steps, u"\n"));
    steps.clear();
    return rows.Insert();
  };
  // A table without one of the two fields still gets its rows, as route 0 or without texts.
  QueryFilter by_route;
  for (const auto& [field, index] : {std::pair{u"RouteID", route_field}, {u"Text", text_field}})
    if (index != kNoField) by_route.sub_fields.emplace_back(field);
  if (route_field != kNoField) by_route.order_by = {{u"RouteID"}};
  RETURN_IF_FAILED(ForEachRow(points, by_route, [&](const IRow& point) {
    const ObjectId id = point.Integer(route_field).value_or(0);
    // An empty route_id differs from any ID, so the first point comes here too and writes nothing.
    // With the routes 4, 4, 7, the third point writes route 4.
    if (id != route_id) RETURN_IF_FAILED(write_route());
    route_id = id;
    steps.push_back(Concat(ToString(steps.size() + 1), u". ", point.Text(text_field)));
    return IsCancelled(cancel) ? E_ABORT : S_OK;
  }));
  // The loop writes a route only when the next one begins, so the last is still waiting here.
  RETURN_IF_FAILED(write_route());
  return rows.Flush();
}

}  // namespace trellion
