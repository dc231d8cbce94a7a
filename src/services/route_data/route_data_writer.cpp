/*
 * Turns one solved analysis into the tables of a workspace, in an order that matters. Write first
 * loads the cost attributes, which the conversions measure by, then finds the context that holds
 * the routes, and then takes the class definitions that supply the field domains. RouteInfo comes
 * before the stops because it fills the map from route name to ID that the stops look up. A table
 * step pairs StartTable, which opens the source class and creates the target, with a set of
 * columns that is applied to the source rows.
 */
#include "src/services/route_data/route_data_writer.h"

#include "src/framework/directions_classes.h"
#include "src/framework/layer_solve.h"
#include "src/framework/row_copy.h"

namespace trellion {

using namespace route_data;

namespace {

// Points go first: copying them records which new ID each old one received, and the lines need
// that map to have their DirectionPointID translated. A source without both classes is no failure
// and leaves the target classes without rows.
HRESULT CopyDirections(IAnalysisContext& source, const DirectionsFeatureJob& target) {
  DirectionsClasses stored;
  RETURN_IF_FAILED(OpenDirectionsClasses(source, &stored));
  if (!stored.points || !stored.lines) return S_OK;
  ObjectIdMap point_ids;
  RETURN_IF_FAILED(CopyRowsThroughBuffer(target.points.Get(), stored.points.Get(), &point_ids));
  return CopyRowsThroughBuffer(target.lines.Get(), stored.lines.Get(), nullptr, {&point_ids, u"DirectionPointID"});
}

}  // namespace

RouteDataWriter::RouteDataWriter(INetworkContext& context, IWorkspace& workspace, StringView travel_mode,
                                 ISpatialReference* reference)
    : context_(context), workspace_(workspace), travel_mode_text_(travel_mode), reference_(reference) {}

HRESULT RouteDataWriter::Write(bool populate_directions, ITrackCancel* cancel, IGPMessages& messages,
                               IAnalysisContext* directions_source) {
  using enum AnalysisKind;
  // The kind is checked before anything is created, so an unsuitable analysis leaves the workspace
  // untouched.
  const AnalysisKind kind = solver_->Kind();
  if (kind != Route && kind != ClosestFacility && kind != VehicleRouting)
    return Failure(E_FAIL, u"This kind of analysis has no routes.");
  // Whatever fails in there is reported as an unreadable travel mode, while the caller still gets
  // the original result code.
  if (const HRESULT loaded = LoadTravelModeAttributes(); FAILED(loaded)) {
    messages.AddError(message::kUnreadableTravelMode, {travel_mode_text_});
    return loaded;
  }
  route_context_ = EffectiveContext(context_);
  if (!route_context_) return Failure(E_UNEXPECTED, u"The analysis has not been solved.");
  RETURN_IF_FAILED(CopyDomains());

  RETURN_IF_FAILED(WriteRouteInfo());
  RETURN_IF_FAILED(kind == ClosestFacility ? WriteClosestFacilityStops() : WriteStops());
  RETURN_IF_FAILED(WriteBarriers());
  RETURN_IF_FAILED(WritePolylineBarriers());
  RETURN_IF_FAILED(WritePolygonBarriers());
  return populate_directions ? WriteDirections(cancel, directions_source) : S_OK;
}

HRESULT RouteDataWriter::LoadTravelModeAttributes() {
  RETURN_IF_FAILED(Create(clsid::kTravelMode, &travel_mode_));
  RETURN_IF_FAILED(travel_mode_->FromText(travel_mode_text_));
  const TravelMode& mode = travel_mode_->Mode();
  // Assigning the whole struct also resets the units to Unknown, where they stay if the network
  // has no cost attribute of that name.
  attributes_ = {mode.impedance, mode.time_attribute, mode.distance_attribute};

  // The first spelling of a name wins, and a later one that differs only in case is dropped.
  const auto include = [this](const String& name) {
    if (!ContainsIgnoringCase(attributes_.all, name)) attributes_.all.push_back(name);
  };
  const ComPtr<IDENetworkDataset> network = context_.NetworkElement();
  // Walking the network's attributes, rather than the mode's three names, is what yields the
  // network's order. If the network lists Miles before Minutes, the mode uses Minutes as both
  // impedance and time and Miles as distance, and the accumulators are "miles" and "Tolls", the
  // result is Miles, Minutes, Tolls.
  for (const NetworkAttribute& attribute : network->Definition().attributes) {
    if (attribute.usage != AttributeUsage::Cost) continue;
    for (const String& name : {mode.impedance, mode.time_attribute, mode.distance_attribute}) {
      if (EqualsIgnoringCase(attribute.name, name)) include(name);
    }
    if (EqualsIgnoringCase(attribute.name, mode.time_attribute)) attributes_.time_units = attribute.units;
    if (EqualsIgnoringCase(attribute.name, mode.distance_attribute)) attributes_.distance_units = attribute.units;
  }
  for (const String& name : solver_->Settings().accumulators) include(name);
  return S_OK;
}

// The analysis may be of another kind, so an empty route context is created on the same network
// just to read its class definitions. This must come before the first StartTable, which passes
// them to MakeFields.
HRESULT RouteDataWriter::CopyDomains() {
  ComPtr<INetworkSolver> solver;
  RETURN_IF_FAILED(Create(clsid::kRouteSolver, &solver));
  ComPtr<INetworkContext> scratch;
  RETURN_IF_FAILED(solver->CreateContext(*context_.NetworkElement(), solver->Name(), &scratch));
  route_classes_ = scratch->ClassDefinitions();
  return S_OK;
}

HRESULT RouteDataWriter::StartTable(INetworkContext& context, StringView class_name, StringView table_name,
                                    std::span<const FieldRow> fields, ComPtr<ITable>* source, TableWriter* table) {
  RETURN_IF_FAILED(context.OpenClass(class_name, source));
  ComPtr<IFeatureClass> features;
  RETURN_IF_FAILED(Query(*source, &features));
  // The geometry is that of the source class; a reference that was asked for replaces only its
  // spatial reference.
  GeometryDef geometry = features->ShapeFieldDef().geometry;
  if (reference_) geometry.spatial_reference = reference_;
  return table->Create(workspace_, table_name, MakeFields(fields, geometry, route_classes_));
}

HRESULT RouteDataWriter::WriteRouteInfo() {
  // True for a closest-facility analysis whichever way it travels; it only selects the class that
  // holds the routes.
  const bool to_facilities = solver_->Kind() == AnalysisKind::ClosestFacility;
  ComPtr<ITable> routes;
  TableWriter table;
  RETURN_IF_FAILED(StartTable(*route_context_,
                              to_facilities ? analysis_class::kClosestFacilityRoutes : analysis_class::kRoutes,
                              u"RouteInfo", MakeRouteInfoFields(), &routes, &table));
  const Conversions from(*routes, attributes_);
  const Conversion name = from.CopyFieldValue(u"Name");
  // Worked out once, since the same text is repeated in the row of each route.
  const String settings = MakeAnalysisSettings(*travel_mode_, *solver_, route_context_->DirectionsAgent().Get());
  const TableWriter::Columns columns = table.Map({
      {u"Shape", from.CopyFieldValue(u"Shape")},
      {u"RouteName", name},
      {u"TotalMinutes", from.CopyAsMinutes(u"Total_")},
      {u"TotalMeters", from.CopyAsMeters(u"Total_")},
      {u"TotalLateMinutes", from.CopyAsMinutes(u"TotalViolation_")},
      {u"TotalWaitMinutes", from.CopyAsMinutes(u"TotalWait_")},
      {u"TotalCosts", from.CopyCostsAsJson(u"Total_")},
      {u"StartTime", from.CopyFieldValue(u"StartTimeUTC")},
      {u"StartUTCOffset", from.CopyUtcOffsetMinutes(u"StartTime")},
      {u"EndTime", from.CopyFieldValue(u"EndTimeUTC")},
      {u"EndUTCOffset", from.CopyUtcOffsetMinutes(u"EndTime")},
      {u"Messages", Constant(u"[]")},
      {u"AnalysisSettings", Constant(settings)},
      {u"Version", Constant(kFormatVersion)},
  });
  // The route's own ID is passed to Insert so that the IDs gathered here, which become RouteID in
  // the stops, match the rows of this table. Routes whose names differ only in case share one key,
  // and the last one's ID stays.
  RETURN_IF_FAILED(ForEachRow(*routes, {}, [&](const IRow& route) {
    route_ids_[name(route)] = route.Id();
    RETURN_IF_FAILED(table.Put(columns, route));
    return table.Insert(route.Id());
  }));
  return table.Flush();
}

// Barriers are read from the analysis itself, not from route_context_, which for vehicle routing
// is the context inside the result.
HRESULT RouteDataWriter::WriteBarriers() {
  constexpr StringView kClass = analysis_class::kPointBarriers;
  ComPtr<ITable> barriers;
  TableWriter table;
  RETURN_IF_FAILED(StartTable(context_, kClass, kClass, MakeBarriersFields(), &barriers, &table));
  const Conversions from(*barriers, attributes_);
  // The added cost is the field for the impedance, copied without conversion of units: with the
  // impedance "Minutes" it is "Attr_Minutes". Costs holds the other cost attributes too.
  const TableWriter::Columns columns = table.Map({
      {u"Shape", from.CopyFieldValue(u"Shape")},
      {u"Name", from.CopyFieldValue(u"Name")},
      {u"Status", from.CopyFieldValue(u"Status")},
      {u"CurbApproach", from.CopyFieldValue(u"CurbApproach")},
      {u"BarrierType", from.CopyFieldValue(u"BarrierType")},
      {u"FullEdge", from.CopyFieldValue(u"FullEdge")},
      {u"AddedCost", from.CopyFieldValue(u"Attr_" + attributes_.impedance)},
      {u"Costs", from.CopyCostsAsJson(u"Attr_")},
  });
  return table.WriteAll(*barriers, columns, TableWriter::Ids::New);
}

// Serves lines and polygons alike. The field that holds an added cost for a point barrier is taken
// as a scale factor here.
HRESULT RouteDataWriter::WriteRangeBarriers(StringView class_name) {
  ComPtr<ITable> barriers;
  TableWriter table;
  RETURN_IF_FAILED(StartTable(context_, class_name, class_name, MakeLineBarriersFields(), &barriers, &table));
  const Conversions from(*barriers, attributes_);
  const TableWriter::Columns columns = table.Map({
      {u"Shape", from.CopyFieldValue(u"Shape")},
      {u"Name", from.CopyFieldValue(u"Name")},
      {u"BarrierType", from.CopyFieldValue(u"BarrierType")},
      {u"ScaleFactor", from.CopyFieldValue(u"Attr_" + attributes_.impedance)},
      {u"Costs", from.CopyCostsAsJson(u"Attr_")},
  });
  return table.WriteAll(*barriers, columns, TableWriter::Ids::New);
}

HRESULT RouteDataWriter::WriteDirections(ITrackCancel* cancel, IAnalysisContext* source) {
  const auto writer = Create<IDirectionsFeatureWriter>(clsid::kDirectionsFeatureWriter);
  if (!writer) return E_UNEXPECTED;
  DirectionsFeatureJob job;
  RETURN_IF_FAILED(writer->Prepare(*route_context_, &job));
  job.settings.spatial_reference = reference_;
  // The classes are created before it is known whether there is anything to put in them, so they
  // exist, perhaps empty, whenever directions are asked for.
  RETURN_IF_FAILED(writer->CreateClasses(workspace_, u"DirectionPoints", u"DirectionLines", &job));
  if (source) return CopyDirections(*source, job);

  // The settings are null for a solver of another kind. Without a source, directions are therefore
  // generated only for vehicle routing whose line shape is not None; otherwise the call succeeds
  // without rows.
  const auto* const fleet = SettingsOf<VehicleRoutingSettings>(*solver_);
  return fleet && fleet->line_shape != LineShapeCode::None ? writer->Generate(job, cancel) : S_OK;
}

}  // namespace trellion
