#include "cli/tool_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/output.h"
#include "cli/terminal.h"
#include "host/api/keywords.h"
#include "host/geoprocessing/toolbox.h"

namespace trellion::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr Keywords<ParameterKind> kKindNames = {
    {u"required", ParameterKind::Required},
    {u"optional", ParameterKind::Optional},
    {u"derived", ParameterKind::Derived},
};

StringView DirectionName(const GPParameter& parameter) {
  return parameter.direction == ParameterDirection::Input ? u"input" : u"output";
}

/// As the user would write it: a switch shows its keyword.
String DefaultText(const GPParameter& parameter) {
  const std::optional<bool> flag = parameter.Get<IGPBoolean>();
  const StringArray& keywords = parameter.domain.keywords;
  return flag && !keywords.empty() ? (*flag ? keywords.front() : keywords.back()) : parameter.Text();
}

Json ToJson(const IGPFunction2& tool) {
  return {{"name", ToUtf8(tool.Name())}, {"display_name", ToUtf8(tool.DisplayName())}};
}

Json ToJson(const GPParameter& parameter) {
  Json keywords = Json::array();
  for (const String& keyword : parameter.domain.keywords) keywords.push_back(ToUtf8(keyword));
  const String preset = DefaultText(parameter);
  return {{"name", ToUtf8(parameter.name)},
          {"display_name", ToUtf8(parameter.display_name)},
          {"direction", ToUtf8(DirectionName(parameter))},
          {"kind", ToUtf8(kKindNames.TextOf(parameter.kind))},
          {"type", ToUtf8(parameter.type->Name())},
          {"default", preset.empty() ? Json() : Json(ToUtf8(preset))},
          {"keywords", keywords}};
}

void PrintParameter(const GPParameter& parameter) {
  const bool is_output = parameter.direction == ParameterDirection::Output;
  PrintLine(Concat(u"\n  ", parameter.name, u"  (", kKindNames.TextOf(parameter.kind), is_output ? u" output)" : u")"));
  const String category = parameter.category.empty() ? String() : Concat(u" [", parameter.category, u"]");
  PrintLine(Concat(u"      ", parameter.display_name, category, u": ", parameter.type->DisplayName()));
  if (parameter.kind == ParameterKind::Derived) return;
  if (!parameter.domain.keywords.empty()) PrintLine(u"      Keywords: " + Join(parameter.domain.keywords, u", "));
  if (const String preset = DefaultText(parameter); !preset.empty()) PrintLine(u"      Default: " + preset);
}

void PrintToolHelp(const IGPFunction2& tool, const GPParameters& parameters) {
  String usage = u"  trellion run " + tool.Name();
  for (const GPParameter& parameter : parameters)
    if (parameter.kind == ParameterKind::Required && parameter.Text().empty())
      usage += Concat(u" ", parameter.name, u"=...");
  PrintLine(Concat(tool.DisplayName(), u"\n\n", usage));
  std::ranges::for_each(parameters, PrintParameter);
}

}  // namespace

int ListTools(const CommandContext& context) {
  const auto tools = CreateAllTools();
  Json list = Json::array();
  std::size_t width = 0;
  for (const auto& tool : tools) {
    list.push_back(ToJson(*tool));
    width = std::max(width, tool->Name().size());
  }
  if (context.json) {
    PrintJson(list);
    return kSuccess;
  }
  for (const auto& tool : tools)
    PrintLine(Concat(tool->Name(), String(width + 2 - tool->Name().size(), u' '), tool->DisplayName()));
  return kSuccess;
}

int ExplainTool(const CommandContext& context, StringView name) {
  ComPtr<IGPFunction2> tool;
  if (const HRESULT found = CreateTool(name, &tool); FAILED(found))
    return ReportMisuse(context.json, DescribeFailure(found));
  GPParameters parameters;
  if (const HRESULT listed = tool->get_ParameterList(&parameters); FAILED(listed))
    return ReportResult(context.json, listed);

  if (!context.json) {
    PrintToolHelp(*tool, parameters);
    return kSuccess;
  }
  Json help = ToJson(*tool);
  for (const GPParameter& parameter : parameters) help["parameters"].push_back(ToJson(parameter));
  PrintJson(help);
  return kSuccess;
}

int RunToolCommand(const CommandContext& context, StringView name, StringArray arguments) {
  return ReportRun(context.json,
                   RunTool({String(name), std::move(arguments), context.options, context.cancel, PrintMessage}));
}

}  // namespace trellion::cli
