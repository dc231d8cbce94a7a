/*
 * Solves the jobs of the loopback routing service on a town. RunTask finds the task by the
 * request's path and builds a Task, whose constructor reads the inputs, applies the travel mode
 * and loads the barriers. The task's own method then sets its options, loads its classes, solves,
 * and returns the output classes as JSON under the service's field names. Route data is written
 * afterwards from the same solved analysis. Exceptions on the way end up as the job's failure
 * text.
 */
#include "tests/src/solve/loopback_tasks.h"

#include <map>

#include "host/api/archive.h"
#include "host/api/catalog.h"
#include "host/api/json.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

using nlohmann::json;
using Renames = std::map<std::string, std::string>;

/// So that a route's ID on the service is never the one that it gets in the layer.
constexpr int kRouteIdOffset = 100;

/// One job. The two kinds of task spell their keys differently, so case is ignored.
class Task {
 public:
  Task(Town& town, const Guid& solver_class, const WireRequest& request) : analysis_(town, solver_class) {
    for (const auto& [key, value] : request.parameters) inputs_[ToUtf8(ToLower(FromUtf8(key)))] = value;
    const ComPtr<ITravelMode> mode = MakeTravelMode({});
    Must(mode->FromText(FromUtf8(inputs_.at("travel_mode"))));
    Must(analysis_.Context().Solver()->ApplyTravelMode(&analysis_.Context(), mode->Mode()));
    // Both totals are accumulated whatever the impedance, so that outputs can tell time and
    // distance.
    analysis_.Settings().accumulators = {u"Minutes", u"Meters"};
    // The impedance has to be known before anything is loaded, because it decides which cost field
    // Load fills. Minutes gives the measure Time, and Meters gives Distance.
    impedance_ = ToUtf8(mode->Mode().impedance);
    measure_ = impedance_ == "Meters" ? "Distance" : "Time";

    // Service area tasks say AdditionalCost and ScaledCostFactor where the others say, for a time,
    // Additional_Time and ScaledTimeFactor.
    const bool is_area = solver_class == clsid::kServiceAreaSolver;
    Load("point_barriers", u"Barriers", is_area ? "AdditionalCost" : "Additional_" + measure_, "Attr_");
    Load("line_barriers", u"PolylineBarriers");
    Load("polygon_barriers", u"PolygonBarriers", "Scaled" + (is_area ? "Cost" : measure_) + "Factor", "Attr_");
  }

  json FindRoutes() {
    auto& route = analysis_.Own<RouteSettings>();
    route.find_best_sequence = Is("reorder_stops_to_find_optimal_routes", "true");
    // A text such as Preserve First and Last meets both tests. Without the key the text is empty
    // and neither stop is held.
    route.preserve_first_stop = inputs_["preserve_terminal_stops"].starts_with("Preserve First");
    route.preserve_last_stop = inputs_["preserve_terminal_stops"].ends_with("Last");
    route.use_time_windows = Is("use_time_windows", "true");
    if (const auto time = Number<std::int64_t>("time_of_day")) route.start_time = FromUnixMilliseconds(*time);
    Load("stops", u"Stops", "Additional" + measure_, "Attr_");
    Must(analysis_.Solve());
    // The stops go back with their cost renamed to the service's spelling, such as Attr_Minutes to
    // AdditionalTime.
    return {{"Output_Stops", Echo(u"Stops", "ORIG_FID", {{"Attr_" + impedance_, "Additional" + measure_}})},
            {"Output_Routes", Routes(u"Routes")}};
  }

  json FindClosestFacilities() {
    analysis_.Own<ClosestFacilitySettings>() = {.direction = Direction("Facility to Incident"),
                                                .facility_count = *Number<int>("number_of_facilities_to_find"),
                                                .cutoff = Number<double>("cutoff")};
    Load("incidents", u"Incidents", "Additional" + measure_, "Attr_");
    Load("facilities", u"Facilities", "Additional" + measure_, "Attr_");
    Must(analysis_.Solve());
    // The facility and incident IDs in the routes are those that the records had in the request,
    // since Load keeps them.
    return {{"Output_Closest_Facilities", Echo(u"Facilities", "ORIG_FID")},
            {"Output_Routes", Routes(u"CFRoutes", {{"FacilityID", "FacilityOID"}, {"IncidentID", "IncidentOID"}})}};
  }

  json SolveLocationAllocation() {
    auto& siting = analysis_.Own<LocationAllocationSettings>();
    siting.direction = Direction("Facility to Demand");
    if (Is("problem_type", "Maximize Coverage")) siting.problem = AllocationProblem::MaximizeCoverage;
    siting.facility_count = Number<int>("number_of_facilities_to_find").value_or(1);
    siting.cutoff = Number<double>("default_measurement_cutoff");
    Load("facilities", u"Facilities");
    // A demand point may carry its own cutoff, sent as TimeCutoff and stored as Cutoff_Minutes
    // when time is the impedance.
    Load("demand_points", u"DemandPoints", measure_ + "Cutoff", "Cutoff_");
    Must(analysis_.Solve());
    const Renames ids = {{"FacilityID", "FacilityOID"}, {"DemandID", "DemandOID"}};
    return {{"Output_Facilities", Echo(u"Facilities", "FacilityOID")},
            {"Output_Demand_Points", Echo(u"DemandPoints", "DemandOID", ids)},
            {"Output_Allocation_Lines", Output(u"LALines", ids)}};
  }

  json GenerateServiceAreas() {
    auto& area = analysis_.Own<ServiceAreaSettings>();
    area.direction = Direction("Away From Facility");
    // The breaks come as one text with blanks between, so 5 10 15 gives three.
    for (const String& value : Split(FromUtf8(inputs_.at("break_values")), u' '))
      area.breaks.push_back(*ParseDouble(value));
    area.rings = Is("polygon_overlap_type", "Rings");
    // One input decides two settings; a value that is neither of these texts leaves both false.
    area.overlap_polygons = Is("polygons_for_multiple_facilities", "Overlapping");
    area.merge_polygons = Is("polygons_for_multiple_facilities", "Merge by Break Value");
    area.polygons = Is("detailed_polygons", "true") ? PolygonDetail::Detailed : PolygonDetail::Simple;
    const json trim = json::parse(inputs_.at("polygon_trim_distance"));
    area.trim_distance = {trim["distance"], trim["units"] == "Meters" ? LinearUnits::Meters : LinearUnits::Feet};
    Load("facilities", u"Facilities", "Breaks", "Breaks_");
    Must(analysis_.Solve());
    return {{"Service_Areas", Output(u"SAPolygons")}};
  }

  json GenerateCostMatrix() {
    auto& matrix = analysis_.Own<CostMatrixSettings>();
    matrix.destination_count = Number<int>("number_of_destinations_to_find");
    matrix.cutoff = Number<double>("cutoff");
    if (Is("origin_destination_line_shape", "None")) matrix.line_shape = LineShapeCode::None;
    Load("origins", u"Origins", "Cutoff", "Cutoff_");
    Load("destinations", u"Destinations");
    Must(analysis_.Solve());
    json lines = Output(u"ODLines", {{"Total_Minutes", "Total_Time"},
                                     {"Total_Meters", "Total_Distance"},
                                     {"OriginID", "OriginOID"},
                                     {"DestinationID", "DestinationOID"},
                                     {"Name", "OriginName"}});
    // The service gives the two names in two columns, while a line here has one name. The new
    // field goes at the end, to match the value pushed onto each row below.
    lines["fields"].push_back({{"name", "DestinationName"}, {"type", "Text"}});
    for (json& row : lines["rows"]) {
      // A name such as A - C is cut at its first and last blank into A and C, so names with blanks
      // of their own would lose a part. It is copied first because its column is overwritten.
      const std::string name = row[2];
      row[2] = name.substr(0, name.find(' '));
      row.push_back(name.substr(name.rfind(' ') + 1));
    }
    return {{"Lines", lines}};
  }

  std::string ZipRouteData() {
    const ScratchFolder folder;
    const String geodatabase = JoinPath(folder.Path(), u"_ksv_rd1.gdb");
    const String zip = JoinPath(folder.Path(), u"data.zip");
    WriteDirections(geodatabase);
    // The geodatabase is closed before it is packed, and the bytes are read before the scratch
    // folder goes away with this method.
    Must(CloseGeodatabase(geodatabase));
    std::string bytes;
    Must(Create<IArchive>(clsid::kArchive)->Pack(geodatabase, zip));
    Must(ReadFile(zip, &bytes));
    return bytes;
  }

 private:
  // A missing key throws, and RunTask reports that as the job's failure; Number below treats it as
  // no value.
  bool Is(const std::string& key, std::string_view value) const { return inputs_.at(key) == value; }

  template <class T>
  std::optional<T> Number(const std::string& key) const {
    return inputs_.contains(key) ? std::optional(json::parse(inputs_.at(key)).get<T>()) : std::nullopt;
  }

  // Tasks word the outward direction differently, so the caller gives its text; any other text
  // means towards the facilities.
  TravelDirection Direction(std::string_view outward) const {
    return Is("travel_direction", outward) ? TravelDirection::FromFacilities : TravelDirection::ToFacilities;
  }

  ComPtr<ITable> Open(StringView class_name) {
    ComPtr<ITable> table;
    Must(analysis_.Context().OpenClass(class_name, &table));
    return table;
  }

  /// The one field that holds costs is understood under the name `cost_field` alone.
  void Load(const std::string& key, StringView class_name, const std::string& cost_field = {},
            const std::string& prefix = {}) {
    // An input that was not sent leaves its class empty.
    if (!inputs_.contains(key)) return;
    ComPtr<ITable> records;
    ComPtr<IInsertCursor> inserts;
    const ComPtr<ITable> table = Open(class_name);
    Must(JsonValue::Parse(FromUtf8(inputs_[key])).ToRecordSet(&records));
    Must(table->OpenInsertCursor(&inserts));
    Must(ForEachRow(*records, {}, [&](const IRow& record) {
      const ComPtr<IRowBuffer> row = table->CreateRowBuffer();
      for (std::int32_t from = 0; from < record.Fields().Count(); ++from) {
        const std::string name = ToUtf8(record.Fields()[from].name);
        // Names with an underscore are passed over unless they are the cost field. With time as
        // the impedance, AdditionalTime goes to Attr_Minutes, while a field sent as Attr_Minutes
        // itself is ignored.
        if (name.find('_') != std::string::npos && name != cost_field) continue;
        const std::int32_t to = table->FindField(FromUtf8(name == cost_field ? prefix + impedance_ : name));
        if (to != kNoField) Must(row->SetValue(to, record.Value(from)));
      }
      // Keeping the record's ID lets the outputs refer to what the client sent.
      return inserts->InsertWithId(*row, record.Id());
    }));
    // Buffered rows have to be in the table before the solver reads it.
    Must(inserts->Flush());
  }

  /// A total time is told in minutes only.
  json Output(StringView class_name, const Renames& renames = {}) {
    String text;
    Must(RecordSetToJson(*Open(class_name), &text));
    json records = json::parse(ToUtf8(text));
    for (json& field : records["fields"]) {
      const std::string name = field["name"];
      field["name"] = renames.contains(name) ? renames.at(name) : name == "Total_Seconds" ? "Withheld" : name;
    }
    return records;
  }

  /// An input class, backwards and under new IDs.
  json Echo(StringView class_name, const std::string& match_field, const Renames& renames = {}) {
    json records = Output(class_name, renames);
    // Only the first column's definition is replaced, so the IDs themselves stay and now stand
    // under the match field. With the rows reversed, a client cannot pair them by position.
    records["fields"][0] = {{"name", match_field}, {"type", "Long"}};
    std::reverse(records["rows"].begin(), records["rows"].end());
    return records;
  }

  json Routes(StringView class_name, const Renames& renames = {}) {
    json records = Output(class_name, renames);
    // Route 1 becomes 101. WriteDirections adds the same offset, so that the route data still
    // refers to these routes.
    for (json& row : records["rows"]) row[0] = row[0].get<int>() + kRouteIdOffset;
    return records;
  }

  void WriteDirections(const String& path) {
    const auto writer = Create<IDirectionsFeatureWriter>(clsid::kDirectionsFeatureWriter);
    ComPtr<IWorkspace> geodatabase;
    DirectionsFeatureJob job;
    EditSession edits;
    Must(CreateGeodatabase(path, &geodatabase));
    // Classes are created, filled and renumbered in one edit session; an exception on the way
    // skips the saving.
    Must(edits.Start(*geodatabase));
    Must(writer->Prepare(analysis_.Context(), &job));
    Must(writer->CreateClasses(*geodatabase, u"DirectionPoints", u"DirectionLines", &job));
    Must(writer->Generate(job, nullptr));
    for (const ComPtr<ITable>& table : {job.points, job.lines}) {
      const std::int32_t route = table->FindField(u"RouteID");
      Must(ForEachRow(*table, {}, [&](IRow& row) {
        Must(row.SetValue(route, *row.Integer(route) + kRouteIdOffset));
        return row.Store();
      }));
    }
    Must(edits.Save());
  }

  TownAnalysis analysis_;
  std::map<std::string, std::string> inputs_;
  std::string impedance_;
  std::string measure_;  ///< "Time" or "Distance".
};

struct TaskRow {
  std::string_view name;
  Guid solver_class;
  json (Task::*run)();
};

constexpr TaskRow kTasks[] = {
    {"FindRoutes", clsid::kRouteSolver, &Task::FindRoutes},
    {"FindClosestFacilities", clsid::kClosestFacilitySolver, &Task::FindClosestFacilities},
    {"SolveLocationAllocation", clsid::kLocationAllocationSolver, &Task::SolveLocationAllocation},
    {"GenerateServiceAreas", clsid::kServiceAreaSolver, &Task::GenerateServiceAreas},
    {"GenerateOriginDestinationCostMatrix", clsid::kODCostMatrixSolver, &Task::GenerateCostMatrix},
};

}  // namespace

// Service areas have a description of their own, and any other name gets the one of the cost
// matrix.
json DescribeTask(std::string_view task) {
  json parameters;
  const auto add = [&](const char* direction, const char* type, StringView names) {
    for (const String& name : Split(names, u' '))
      parameters.push_back({{"name", ToUtf8(name)}, {"direction", direction}, {"type", type}});
  };
  add("input", "String", u"Travel_Mode Time_Zone_for_Time_of_Day UTurn_at_Junctions");
  add("input", "Date", u"Time_of_Day");
  add("input", "Boolean", u"Use_Hierarchy");
  add("input", "RecordSet", u"Point_Barriers Line_Barriers Polygon_Barriers");
  if (task == "GenerateServiceAreas") {
    add("input", "RecordSet", u"Facilities");
    add("input", "String",
        u"Break_Values Break_Units Travel_Direction Polygons_for_Multiple_Facilities Polygon_Overlap_Type");
    add("input", "Boolean", u"Detailed_Polygons");
    add("input", "LinearUnit", u"Polygon_Trim_Distance");
    add("output", "RecordSet", u"Service_Areas");
  } else {
    add("input", "RecordSet", u"Origins Destinations");
    add("input", "String", u"Time_Units Distance_Units Origin_Destination_Line_Shape");
    add("input", "Long", u"Number_of_Destinations_to_Find");
    add("input", "Double", u"Cutoff");
    add("output", "Boolean", u"Solve_Succeeded");
    add("output", "RecordSet", u"Lines");
  }
  return {{"parameters", parameters}};
}

// An empty text means success. The outputs are set before the route data, which needs the analysis
// to be solved.
std::string RunTask(Town& town, const WireRequest& request, json* outputs, std::string* route_data) {
  try {
    for (const auto& [name, solver_class, run] : kTasks) {
      // The name is compared together with the slashes around it, so a longer name that merely
      // ends in a task's name does not match.
      if (!request.path.ends_with("/GPServer/" + std::string(name) + "/submitJob")) continue;
      Task task(town, solver_class, request);
      *outputs = (task.*run)();
      *route_data = request.Find("save_route_data") == "true" ? task.ZipRouteData() : "";
      return {};
    }
    return "There is no such task.";
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace trellion
