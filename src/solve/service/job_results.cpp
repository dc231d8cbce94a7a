/*
 * Brings the results of a finished job into the layer, classes first and directions second. A list
 * for the layer's kind pairs each output with its class, the field names that differ and, for
 * updates, the field that holds the row IDs. Writing the routes fills a map from the service's
 * route IDs to the layer's. The directions come from a downloaded archive that refers to routes by
 * the service's IDs, so they need that map. WriteJobResults must therefore run before
 * ImportRouteDataDirections.
 */
#include "src/solve/service/job_results.h"

#include "host/api/archive.h"
#include "host/api/catalog.h"
#include "platform/files.h"
#include "platform/format.h"
#include "src/framework/directions_classes.h"

namespace trellion {
namespace {

namespace named = analysis_class;

constexpr StringView kRouteDataOutput = u"Output_Route_Data";
constexpr StringView kRouteDataPrefix = u"_ksv_rd";

struct JobOutput {
  StringView parameter;
  OutputClass target;
};

// The cost maps serve the way out, and turned round here, the way back. They must be one to one
// for the reversal to be exact.
FieldRenameMap Reversed(const FieldRenameMap& renames) {
  FieldRenameMap reversed;
  for (const auto& [from, to] : renames) reversed.emplace(to, from);
  return reversed;
}

// Outputs with a match field update rows that the layer has already, such as its stops; the others
// replace their class. Only the route outputs are given `route_ids`, and the list keeps the
// pointer, so the map must outlive it.
std::vector<JobOutput> OutputsOf(const ServiceLayer& layer, ObjectIdMap* route_ids) {
  // The service's figures in minutes say nothing of an impedance that is a distance.
  const auto with_minutes = [&](FieldRenameMap renames, std::initializer_list<StringView> prefixes) {
    if (IsDistance(layer.units.impedance)) return renames;
    // The prefix "Total_" maps Total_Minutes to the layer's impedance field of that prefix.
    // OutputWriter then converts the values, because the field is renamed and its name ends in
    // _Minutes.
    for (const StringView prefix : prefixes) renames.emplace(Concat(prefix, u"Minutes"), layer.ImpedanceField(prefix));
    return renames;
  };
  const FieldRenameMap own_costs = Reversed(layer.OwnCosts());
  // Shared by the closest-facility routes, the demand points and the allocation lines.
  const FieldRenameMap::value_type facility{u"FacilityOID", u"FacilityID"};

  switch (layer.Kind()) {
    case AnalysisKind::Route: {
      const FieldRenameMap stops =
          with_minutes(own_costs, {u"Violation_", u"CumulViolation_", u"Wait_", u"CumulWait_", u"Cumul_"});
      return {{u"Output_Stops", {named::kStops, stops, u"ORIG_FID"}},
              {u"Output_Routes", {named::kRoutes, with_minutes({}, {u"Total_"}), {}, route_ids}}};
    }
    case AnalysisKind::ServiceArea:
      return {{u"Service_Areas", {named::kServiceAreaPolygons}}};
    case AnalysisKind::ClosestFacility: {
      const FieldRenameMap routes = with_minutes({facility, {u"IncidentOID", u"IncidentID"}}, {u"Total_"});
      return {{u"Output_Closest_Facilities", {named::kFacilities, own_costs, u"ORIG_FID"}},
              {u"Output_Routes", {named::kClosestFacilityRoutes, routes, {}, route_ids}}};
    }
    case AnalysisKind::LocationAllocation: {
      FieldRenameMap demand = Reversed(layer.DemandCutoffs());
      demand.insert(facility);
      const FieldRenameMap lines = with_minutes({facility, {u"DemandOID", u"DemandID"}}, {u"TotalWeighted_"});
      return {{u"Output_Facilities",
               {named::kFacilities, with_minutes({}, {u"Total_", u"TotalWeighted_"}), u"FacilityOID"}},
              {u"Output_Demand_Points", {named::kDemandPoints, demand, u"DemandOID"}},
              {u"Output_Allocation_Lines", {named::kAllocationLines, lines}}};
    }
    // WriteJobResults answers an empty list with E_INVALIDARG.
    default:
      return {};
  }
}

// The records are read in full before WriteOutputClass touches the class, which is how an output
// that cannot be read leaves the old rows alone.
HRESULT WriteJobOutputClass(const ServiceJob& job, const JobOutput& output, const ServiceLayer& layer,
                            IGPMessages& messages) {
  JsonValue value;
  ComPtr<ITable> records;
  RETURN_IF_FAILED(job.FetchOutput(output.parameter, true, &value));
  RETURN_IF_FAILED(value.ToRecordSet(&records));
  return WriteOutputClass(*records, output.target, layer, messages);
}

/// Unpacks the job's route data below `folder`, and gives the path of its geodatabase and the name of the file that
/// the service sent, which a message names in place of the folder that it is unpacked in, which is the system's own.
HRESULT FetchRouteData(const ServiceJob& job, const String& folder, String* geodatabase, String* sent) {
  JsonValue value;
  RETURN_IF_FAILED(job.FetchOutput(kRouteDataOutput, false, &value));
  const String url = value[u"url"].Text();
  // An address that ends in "_ksv_rd_12.zip" gives that whole tail as the name, and the
  // geodatabase looked for is then "_ksv_rd_12.gdb". Without the prefix, the last part of the
  // address is taken.
  const std::size_t prefix = url.find(kRouteDataPrefix);
  const StringView name = prefix == String::npos ? FileName(url) : StringView(url).substr(prefix);
  // The name becomes part of a path further down, so it is checked before anything is downloaded.
  if (!IsPlainName(name)) return Failure(E_FAIL, u"Its address does not end in a plain file name.");
  *sent = String(name);

  // A fixed name, so the path of the download does not depend on what the service calls its file.
  const String archive_path = JoinPath(folder, u"download.zip");
  const String contents = JoinPath(folder, u"contents");
  ComPtr<IArchive> archive;
  RETURN_IF_FAILED(job.connection->Download(url, archive_path, job.cancel));
  RETURN_IF_FAILED(Create(clsid::kArchive, &archive));
  const HRESULT unpacked = archive->Unpack(archive_path, contents, job.cancel);
  // The scratch folder is the system's own, so a disk with no room for the route data is told of as the temporary
  // folder's, where room can be made.
  if (unpacked == archive_error::kNoRoom) return NamingPlace(unpacked, contents, ParentPath(folder));
  // The inner call covers the path of the download, the outer one the folder of its contents. For
  // both, the message gives the name of the file that was sent.
  RETURN_IF_FAILED(NamingPlace(NamingPlace(unpacked, archive_path, name), contents, name));
  const String entry = Concat(WithoutExtension(name), u".gdb");
  // Unpacking can succeed on an archive that holds something else, so the folder is looked for
  // before its path is handed on.
  if (!IsFolder(JoinPath(contents, entry))) {
    return Failure(E_FAIL, Format(u"\"%s\", which the service sent, holds no geodatabase \"%s\" of its own name.",
                                  name, entry));
  }
  return Return(geodatabase, JoinPath(contents, entry));
}

HRESULT OpenRouteData(StringView path, ComPtr<ITable>* points, ComPtr<ITable>* lines) {
  ComPtr<IWorkspace> route_data;
  RETURN_IF_FAILED(OpenDataset(path, &route_data));
  RETURN_IF_FAILED(route_data->OpenTable(u"DirectionPoints", points));
  return route_data->OpenTable(u"DirectionLines", lines);
}

HRESULT CopyDirections(const ServiceJob& job, const DirectionsClasses& target, const ObjectIdMap& route_ids) {
  // Declared ahead of the tables and so destroyed after them: they let go of the geodatabase
  // before the folder object goes.
  const ScratchFolder folder;
  if (folder.Path().empty()) return Failure(E_FAIL, u"No temporary folder can be made.");
  String path, sent;
  ComPtr<ITable> points;
  ComPtr<ITable> lines;
  RETURN_IF_FAILED(FetchRouteData(job, folder.Path(), &path, &sent));
  RETURN_IF_FAILED(NamingPlace(OpenRouteData(path, &points, &lines), ParentPath(path), sent));

  // Points and lines both name the service's routes, so both are led through the map that
  // WriteJobResults filled.
  const IdTranslation routes{&route_ids, u"RouteID"};
  ObjectIdMap point_ids;
  // Points go first because the lines refer to them. If point 7 is stored as 31, `point_ids` holds
  // that pair, and a line with DirectionPointID 7 is written with 31.
  RETURN_IF_FAILED(CopyRowsThroughBuffer(target.points.Get(), points.Get(), &point_ids, routes));
  return CopyRowsThroughBuffer(target.lines.Get(), lines.Get(), nullptr, routes, {&point_ids, u"DirectionPointID"});
}

}  // namespace

HRESULT WriteJobResults(const ServiceJob& job, const ServiceLayer& layer, IGPMessages& messages,
                        ObjectIdMap* route_ids) {
  const std::vector<JobOutput> outputs = OutputsOf(layer, route_ids);
  if (outputs.empty()) return E_INVALIDARG;
  HRESULT first_failure = S_OK;
  String reason;
  for (const JobOutput& output : outputs) {
    const HRESULT written = WriteJobOutputClass(job, output, layer, messages);
    // A cancel ends the loop at once and outranks an earlier failure, whose reason is then
    // dropped.
    if (written == E_ABORT) return written;
    // The remaining outputs are still tried after a failure, but only the first is reported. If
    // the second and third of three fail, the first is filled and the second's failure is
    // returned.
    if (SUCCEEDED(written) || FAILED(first_failure)) continue;
    first_failure = written;
    reason = Format(u"%s could not be filled. %s", output.target.name, DescribeFailure(written));
  }
  return FAILED(first_failure) ? Failure(first_failure, reason) : S_OK;
}

HRESULT ImportRouteDataDirections(const ServiceJob& job, IAnalysisContext& analysis, const ObjectIdMap& route_ids) {
  if (!job.results[kRouteDataOutput].IsObject()) return S_FALSE;
  DirectionsClasses classes;
  RETURN_IF_FAILED(OpenDirectionsClasses(analysis, &classes));
  const auto table_writer = Create<IDirectionsTableWriter>(clsid::kDirectionsTableWriter);
  // Tested ahead of the download, so that a missing class or writer fails before any data is
  // fetched.
  if (!classes.points || !classes.lines || !classes.table || !table_writer) return E_UNEXPECTED;

  const HRESULT copied = CopyDirections(job, classes, route_ids);
  if (copied == E_ABORT) return copied;
  if (FAILED(copied)) return Failure(copied, Concat(u"The route data cannot be read. ", DescribeFailure(copied)));
  // The table is generated from the points, so they must have been copied by now.
  return table_writer->Generate(*classes.points, *classes.table, job.cancel);
}

}  // namespace trellion
