#include "cli/data_commands.h"

#include <nlohmann/json.hpp>

#include "cli/copy_command.h"
#include "cli/describe_dataset.h"
#include "cli/describe_layer.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "host/api/analysis_layer.h"
#include "host/api/catalog.h"
#include "host/api/gp_utilities.h"
#include "host/geodatabase/catalog.h"
#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/messages.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::cli {
namespace {

using Json = nlohmann::ordered_json;

ComPtr<IGPUtilities> Utilities() { return Create<IGPUtilities>(clsid::kGPUtilities); }

/// A mistyped layer name is told of the nearest ones.
HRESULT SuggestLayers(HRESULT result, StringView name) {
  if (result != data_error::kNotFound) return result;
  const String nearest = NearestLayerNames(name);
  return nearest.empty() ? result : Failure(result, DescribeFailure(result) + nearest);
}

HRESULT DescribeByName(StringView name, Json* description) {
  ComPtr<IMapLayer> layer;
  RETURN_IF_FAILED(Utilities()->FindMapLayer(name, &layer));
  if (layer) return DescribeLayer(*layer, description);

  ComPtr<IDataset> dataset;
  RETURN_IF_FAILED(SuggestLayers(Utilities()->Open(name, &dataset), name));
  RETURN_IF_FAILED(DescribeDataset(*dataset, description));
  if (const auto workspace = As<IWorkspace>(dataset))
    for (const String& each : LayerMap(workspace).Names()) (*description)["layers"].push_back(ToUtf8(each));
  return S_OK;
}

/// Where the rows of `copy --append` would go to a table that stands; empty where none may. A target with a dot is a
/// path of its own, and never a table of that name in the workspace. A name alone is a layer, a sub-layer or a class
/// of the geodatabase, and never a file of the current folder or a folder workspace that a search would find by
/// adding its ending: the same name without --append is refused there.
String TableToAddTo(StringView target, bool stands_alone, const String& workspace) {
  ComPtr<IMapLayer> layer;
  const ComPtr<IGPUtilities> utilities = Utilities();
  const bool names_layer = (SUCCEEDED(utilities->FindMapLayer(target, &layer)) && layer) ||
                           (SUCCEEDED(utilities->FindMapLayer(ParentPath(target), &layer)) && layer);
  ClearErrorInfo();
  if (names_layer || IsInMemory(target)) return String(target);
  if (stands_alone) return DatasetTypeAt(target) ? String(target) : String();
  if (workspace.empty()) return {};
  const String in_workspace = JoinPath(workspace, target);
  return gdb::SplitDatabasePath(in_workspace) ? in_workspace : String();
}

/// A name without any extension is a place in the current workspace, as "Transport/Streets" is. `adds_to_table` tells
/// that the rows are to be added to a table that stands. `ending` is the one that a folder's file of the rows would take.
HRESULT TargetPath(StringView target, bool append, const String& workspace, StringView ending, String* path,
                   bool* adds_to_table) {
  *adds_to_table = false;
  const bool stands_alone = target.starts_with(u'/') || target.find(u'.') != StringView::npos || IsInMemory(target);
  const String standing = append ? TableToAddTo(target, stands_alone, workspace) : String();
  if (ComPtr<ITable> table; !standing.empty() && SUCCEEDED(Utilities()->Open(standing, &table))) {
    *adds_to_table = true;
    return Return(path, table->CatalogPath());
  }
  ClearErrorInfo();
  if (stands_alone) return Return(path, String(target));
  if (workspace.empty()) {
    return Failure(E_INVALIDARG, Format(u"\"%s\", without the ending of a file, is a place in the workspace. No "
                                        u"workspace was given: name one with --workspace or TRELLION_WORKSPACE. For "
                                        u"a file, give its ending, as in %s.geojson.",
                                        target, FileName(target)));
  }
  const String in_workspace = JoinPath(workspace, target);
  // A folder holds files alone, each named with its ending, where a geodatabase holds classes by name.
  if (!gdb::SplitDatabasePath(in_workspace)) {
    return Failure(E_INVALIDARG, Format(u"\"%s\", without the ending of a file, names nothing in the workspace \"%s\", "
                                        u"a folder, which holds shapefiles and dBASE tables. Give the path with its "
                                        u"ending, as in %s%s: %s%s alone is a file in the current folder.",
                                        target, workspace, in_workspace, ending, FileName(target), ending));
  }
  return Return(path, in_workspace);
}

/// The tables of a file of several, as a GeoPackage, each as the path that reads it; empty for any other place.
String TablesOfFile(StringView source, IUnknown& opened) {
  const auto file = As<IWorkspace>(&opened);
  if (!file || file->Kind() != WorkspaceType::FileSystem || IsFolder(file->CatalogPath())) return {};
  StringArray paths;
  for (const DatasetEntry& entry : file->Contents())
    paths.push_back(Concat(u"\"", JoinPath(source, entry.name), u"\""));
  return Join(paths, u", ");
}

/// Only tables and feature classes have rows of their own.
HRESULT OpenRows(StringView source, ComPtr<ITable>* table) {
  ComPtr<IUnknown> opened;
  RETURN_IF_FAILED(SuggestLayers(Utilities()->OpenPath(source, &opened), source));
  if ((*table = As<ITable>(opened))) return S_OK;
  if (const String tables = TablesOfFile(source, *opened); !tables.empty()) {
    return Failure(E_NOINTERFACE, Format(u"\"%s\" holds several tables, and no rows of its own to copy. Copy one of "
                                         u"them: %s.",
                                         source, tables));
  }
  return Failure(E_NOINTERFACE, Format(u"\"%s\" has no rows of its own to copy. Give a table, a feature class or a "
                                       u"sub-layer such as Route/Stops; the rows of a network are in its sources.",
                                       source));
}

/// The layer whose feature dataset would hold `path`; empty when there is none.
String AnalysisHoldingPath(StringView path) {
  const ComPtr<IGPUtilities> utilities = Utilities();
  const String folder = AbsolutePath(ParentPath(path));
  for (const String& name : utilities->MapLayerNames()) {
    ComPtr<IMapLayer> layer;
    ComPtr<IFeatureDataset> home;
    const auto analysis = SUCCEEDED(utilities->FindMapLayer(name, &layer)) ? As<IAnalysisContext>(layer) : nullptr;
    if (analysis && SUCCEEDED(analysis->OpenHome(&home)) && EqualsIgnoringCase(home->CatalogPath(), folder))
      return name;
  }
  ClearErrorInfo();
  return {};
}

/// `misuse` tells of options that the copy would take without effect, and nothing is copied.
HRESULT CopyByName(const CommandContext& context, StringView source, StringView target, bool append, CopyReport* report,
                   String* misuse) {
  Session session;
  RETURN_IF_FAILED(session.Open(context.options));
  ComPtr<ITable> table;
  RETURN_IF_FAILED(OpenRows(source, &table));
  const auto reference =
      As<IGPSpatialReference>(session.Environment().FindEnvironment(environment::kOutputCoordinateSystem));
  const CopyOptions options{append, context.options.overwrite, reference ? reference->Value() : nullptr,
                            context.cancel.Get()};
  String path;
  bool adds_to_table = false;
  const StringView ending = As<IFeatureClass>(table) ? u".shp" : u".dbf";
  RETURN_IF_FAILED(
      TargetPath(target, append, session.Environment().GetCurrentWorkspace(), ending, &path, &adds_to_table));
  // Rows added to a table that stands take its coordinate system.
  if (adds_to_table && reference) {
    *misuse = Format(u"--output-coordinate-system has no effect on `trellion copy --append` to \"%s\", which exists: "
                     u"the rows take its coordinate system. Leave it out.",
                     target);
    return E_INVALIDARG;
  }
  // An analysis keeps its classes, and nothing else, in its feature dataset: a class made or replaced there would
  // be lost to it or break it.
  if (const String layer = append ? String() : AnalysisHoldingPath(path); !layer.empty()) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" lies among the classes of the layer %s. Add rows to one of its "
                                        u"sub-layers with --append, or copy to another place.",
                                        path, layer));
  }
  RETURN_IF_FAILED(CopyTable(*table, {}, path, options, report));
  session.KeepWhatItWrote();
  return S_OK;
}

/// In a session that ends, closing what it opened, before anything is told.
HRESULT DescribeInSession(const CommandContext& context, StringView name, Json* description) {
  Session session;
  RETURN_IF_FAILED(session.Open(context.options));
  const GeodatabasesHeldOpen held;
  return DescribeByName(name, description);
}

}  // namespace

int Describe(const CommandContext& context, StringView name) {
  Json description;
  HRESULT result = DescribeInSession(context, name, &description);
  if (IsCancelled(context.cancel.Get())) result = E_ABORT;
  if (FAILED(result)) return ReportResult(context.json, result);
  // Told on the side, as any command's warnings are, unless the whole description is wanted as JSON.
  if (!context.json && description.contains("warnings")) {
    for (const Json& warning : description["warnings"])
      PrintMessage({{.severity = Severity::Warning, .text = FromUtf8(warning.get<std::string>())}});
    description.erase("warnings");
  }
  // Those of the settings were told as the command began, and come first.
  if (const StringArray settings = TakeSettingWarnings(); context.json && !settings.empty()) {
    Json warnings = Json::array();
    for (const String& warning : settings) warnings.push_back(ToUtf8(warning));
    for (Json& own : description.value("warnings", Json::array())) warnings.push_back(std::move(own));
    description["warnings"] = std::move(warnings);
  }
  context.json ? PrintJson(description) : PrintOutline(description);
  return kSuccess;
}

int Copy(const CommandContext& context, StringView source, StringView target, bool append) {
  CopyReport report;
  String misuse;
  const HRESULT result = CopyByName(context, source, target, append, &report, &misuse);
  if (!misuse.empty()) return ReportMisuse(context.json, misuse);
  if (FAILED(result)) return ReportResult(context.json, result);

  ToolRun run{.outcome = ToolOutcome::Succeeded,
              .outputs = {{u"target", report.target}, {u"rows", ToString(report.rows)}}};
  for (const String& warning : report.warnings)
    run.messages.push_back({{.severity = Severity::Warning, .text = warning}});
  // A copy into memory is gone as soon as the command ends.
  if (IsInMemory(report.target)) {
    ToolMessage& gone = run.messages.emplace_back(GPMessage::Warning(message::kOutputInMemory, {report.target}));
    gone.text = MessageText(gone.code, gone.inserts, gone.severity);
  }
  for (const ToolMessage& message : run.messages) PrintMessage(message);
  return ReportRun(context.json, run);
}

}  // namespace trellion::cli
