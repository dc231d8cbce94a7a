#include "cli/data_commands.h"

#include <nlohmann/json.hpp>

#include "cli/copy_command.h"
#include "cli/describe_dataset.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "host/api/catalog.h"
#include "host/api/gp_utilities.h"
#include "platform/collections.h"
#include "platform/files.h"

namespace trellion::cli {
namespace {

using Json = nlohmann::ordered_json;

ComPtr<IGPUtilities> Utilities() { return Create<IGPUtilities>(clsid::kGPUtilities); }

/// The properties of a layer's value that `describe` shows, where it has them, with the keys that they get.
constexpr std::pair<StringView, const char*> kLayerProperties[] = {
    {u"DataType", "type"},
    {u"SolverName", "solver"},
    {u"Network", "network"},
    {u"SearchTolerance", "search_tolerance"},
    {u"SolverProperties", "settings"},
};

Json ToJson(const Variant& property) {
  if (const auto properties = property.Object<IPropertySet>()) {
    Json members = Json::object();
    for (const auto& [name, value] : properties->Properties()) members[ToUtf8(name)] = ToJson(value);
    return members;
  }
  if (const auto value = property.Object<IGPValue>()) return ToUtf8(value->GetAsText());
  if (property.Type() == VT_BOOL) return *property.ToBool();
  if (property.IsInteger()) return *property.ToInt64();
  if (property.IsReal()) return *property.ToDouble();
  return property.IsText() || property.Type() == VT_DATE ? Json(ToUtf8(property.ToText())) : Json();
}

HRESULT DescribeSubLayers(ICompositeMapLayer& layer, Json* sub_layers) {
  for (const String& name : layer.SubLayerNames()) {
    ComPtr<ITable> table;
    std::int32_t rows = 0;
    RETURN_IF_FAILED(layer.OpenSubLayer(name, &table));
    RETURN_IF_FAILED(table->RowCount({}, &rows));
    sub_layers->push_back({{"name", ToUtf8(name)}, {"rows", rows}, {"path", ToUtf8(table->CatalogPath())}});
  }
  return S_OK;
}

HRESULT DescribeLayer(IMapLayer& layer, Json* description) {
  ComPtr<IGPValue> value;
  RETURN_IF_FAILED(layer.MakeValue(&value));
  (*description)["name"] = ToUtf8(layer.LayerName());
  for (const auto& [name, key] : kLayerProperties)
    if (Variant property; As<IGPDescribe>(value)->Describe(name, &property) == S_OK)
      (*description)[key] = ToJson(property);

  if (const auto composite = As<ICompositeMapLayer>(&layer))
    return DescribeSubLayers(*composite, &(*description)["sub_layers"]);
  ComPtr<IDataset> dataset;
  RETURN_IF_FAILED(Utilities()->Open(*value, &dataset));
  return DescribeDataset(*dataset, &(*description)["dataset"]);
}

HRESULT DescribeByName(StringView name, Json* description) {
  ComPtr<IMapLayer> layer;
  RETURN_IF_FAILED(Utilities()->FindMapLayer(name, &layer));
  if (layer) return DescribeLayer(*layer, description);

  ComPtr<IDataset> dataset;
  RETURN_IF_FAILED(Utilities()->Open(name, &dataset));
  RETURN_IF_FAILED(DescribeDataset(*dataset, description));
  if (const auto workspace = As<IWorkspace>(dataset))
    for (const String& each : LayerMap(workspace).Names()) (*description)["layers"].push_back(ToUtf8(each));
  return S_OK;
}

/// A name without any extension is a place in the current workspace, as "Transport/Streets" is.
String TargetPath(StringView target, bool append, const String& workspace) {
  if (ComPtr<ITable> table; append && SUCCEEDED(Utilities()->Open(target, &table))) return table->CatalogPath();
  ClearErrorInfo();
  const bool stands_alone = target.starts_with(u'/') || target.find(u'.') != StringView::npos ||
                            EqualsIgnoringCase(ParentPath(target), kMemoryWorkspace);
  return stands_alone || workspace.empty() ? String(target) : JoinPath(workspace, target);
}

HRESULT CopyByName(const CommandContext& context, StringView source, StringView target, bool append,
                   CopyReport* report) {
  Session session;
  RETURN_IF_FAILED(session.Open(context.options));
  ComPtr<ITable> table;
  RETURN_IF_FAILED(Utilities()->Open(source, &table));
  const auto reference =
      As<IGPSpatialReference>(session.Environment().FindEnvironment(environment::kOutputCoordinateSystem));
  const CopyOptions options{append, context.options.overwrite, reference ? reference->Value() : nullptr,
                            context.cancel.Get()};
  return CopyTable(*table, {}, TargetPath(target, append, session.Environment().GetCurrentWorkspace()), options,
                   report);
}

}  // namespace

int Describe(const CommandContext& context, StringView name) {
  Session session;
  Json description;
  HRESULT result = session.Open(context.options);
  if (SUCCEEDED(result)) result = DescribeByName(name, &description);
  if (FAILED(result)) return ReportResult(context.json, result);
  context.json ? PrintJson(description) : PrintOutline(description);
  return kSuccess;
}

int Copy(const CommandContext& context, StringView source, StringView target, bool append) {
  CopyReport report;
  if (const HRESULT result = CopyByName(context, source, target, append, &report); FAILED(result))
    return ReportResult(context.json, result);

  ToolRun run{.outcome = ToolOutcome::Succeeded,
              .outputs = {{u"target", report.target}, {u"rows", ToString(report.rows)}}};
  for (const String& warning : report.warnings) {
    run.messages.push_back({{.severity = Severity::Warning, .text = warning}});
    PrintMessage(run.messages.back());
  }
  return ReportRun(context.json, run);
}

}  // namespace trellion::cli
