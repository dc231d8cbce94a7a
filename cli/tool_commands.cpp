#include "cli/tool_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/output.h"
#include "cli/summaries/tool_summaries.h"
#include "cli/terminal.h"
#include "host/api/keywords.h"
#include "host/geodatabase/files/file_stores.h"
#include "host/geoprocessing/messages.h"
#include "host/geoprocessing/tool_dialog.h"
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

Json TextOrNull(StringView text) { return text.empty() ? Json() : Json(ToUtf8(text)); }

/// A parameter as `help` tells of it: the tool's own row, with the value that a run gives it when it is left out.
struct ParameterHelp {
  const GPParameter& parameter;
  String default_text;         ///< The value that the tool fills in when nothing else is given.
  StringView default_summary;  ///< Where the value comes from when it follows other inputs.
  StringView summary;

  /// A required value that is filled in when it is left out is not one that the user has to give.
  bool MustBeGiven() const {
    return parameter.kind == ParameterKind::Required && default_text.empty() && default_summary.empty();
  }
};

/// The parameters with the defaults that a run would give them when nothing is given, as a dialog shows them on
/// opening: a tool fills some in as it validates. Outside any workspace, so that asking for help changes nothing.
HRESULT DescribeParameters(IGPFunction2& tool, const GPParameters& parameters, std::vector<ParameterHelp>* help) {
  GPParameters filled;
  RETURN_IF_FAILED(tool.get_ParameterList(&filled));
  Session detached;
  const auto findings = MakeMessageList();
  // A dialog that opens with nothing in it has complaints, which are no concern of help.
  if (FAILED(FillInParameters(tool, {}, detached.Environment(), filled, *findings))) ClearErrorInfo();
  for (std::size_t index = 0; index < parameters.size(); ++index) {
    const GPParameter& parameter = parameters[index];
    const StringView summary = ParameterSummary(tool.Name(), parameter.name);
    const StringView described = DefaultSummary(tool.Name(), parameter.name);
    String preset = parameter.kind == ParameterKind::Derived ? String() : DefaultText(filled.at(index));
    help->push_back({parameter, described.empty() ? std::move(preset) : String(), described, summary});
  }
  return S_OK;
}

Json ToJson(const IGPFunction2& tool) {
  const StringView summary = ToolSummary(tool.Name());
  return {
      {"name", ToUtf8(tool.Name())}, {"display_name", ToUtf8(tool.DisplayName())}, {"summary", TextOrNull(summary)}};
}

Json ToJson(StringView tool, const ParameterHelp& help) {
  const GPParameter& parameter = help.parameter;
  Json keywords = Json::array(), explained = Json::object();
  for (const String& keyword : parameter.domain.keywords) {
    keywords.push_back(ToUtf8(keyword));
    if (const StringView text = KeywordSummary(tool, parameter.name, keyword); !text.empty())
      explained[ToUtf8(keyword)] = ToUtf8(text);
  }
  return {{"name", ToUtf8(parameter.name)},
          {"display_name", ToUtf8(parameter.display_name)},
          {"summary", TextOrNull(help.summary)},
          {"direction", ToUtf8(DirectionName(parameter))},
          {"kind", ToUtf8(kKindNames.TextOf(parameter.kind))},
          {"type", ToUtf8(parameter.type->Name())},
          {"default", TextOrNull(help.default_text)},
          {"default_summary", TextOrNull(help.default_summary)},
          {"keywords", keywords},
          {"keyword_summaries", explained}};
}

String KindText(const ParameterHelp& help) {
  const GPParameter& parameter = help.parameter;
  String kind(kKindNames.TextOf(parameter.kind));
  if (parameter.direction == ParameterDirection::Output) kind += u" output";
  if (parameter.kind == ParameterKind::Required && !help.MustBeGiven()) kind += u", has a default";
  return kind;
}

void PrintKeywords(StringView tool, const GPParameter& parameter) {
  const StringArray& keywords = parameter.domain.keywords;
  std::vector<std::pair<StringView, StringView>> explained;
  std::size_t width = 0;
  for (const String& keyword : keywords) {
    explained.emplace_back(keyword, KeywordSummary(tool, parameter.name, keyword));
    width = std::max(width, keyword.size());
  }
  if (std::ranges::none_of(explained, [](const auto& entry) { return !entry.second.empty(); })) {
    PrintLine(u"      Keywords: " + Join(keywords, u", "));
    return;
  }
  PrintLine(u"      Keywords:");
  for (const auto& [keyword, text] : explained) {
    const String padding = text.empty() ? String() : String(width + 2 - keyword.size(), u' ');
    PrintLine(Concat(u"        ", keyword, padding, text));
  }
}

void PrintParameter(StringView tool, const ParameterHelp& help) {
  const GPParameter& parameter = help.parameter;
  PrintLine(Concat(u"\n  ", parameter.name, u"  (", KindText(help), u")"));
  const String category = parameter.category.empty() ? String() : Concat(u" [", parameter.category, u"]");
  PrintLine(Concat(u"      ", parameter.display_name, category, u": ", parameter.type->DisplayName()));
  if (!help.summary.empty()) PrintLine(Concat(u"      ", help.summary));
  if (parameter.kind == ParameterKind::Derived) return;
  if (!parameter.domain.keywords.empty()) PrintKeywords(tool, parameter);
  if (!help.default_text.empty()) PrintLine(u"      Default: " + help.default_text);
  if (!help.default_summary.empty()) PrintLine(Concat(u"      Default: ", help.default_summary));
}

void PrintToolHelp(const IGPFunction2& tool, const std::vector<ParameterHelp>& parameters) {
  String usage = u"  trellion run " + tool.Name();
  for (const ParameterHelp& help : parameters)
    if (help.MustBeGiven()) usage += Concat(u" ", help.parameter.name, u"=...");
  const StringView summary = ToolSummary(tool.Name());
  PrintLine(Concat(tool.DisplayName(), summary.empty() ? u"" : u"\n", summary, u"\n\n", usage));
  for (const ParameterHelp& help : parameters) PrintParameter(tool.Name(), help);
}

/// A name that is no tool, given to `help` or to `run`, gets the nearest names and where the lists are. It may be a
/// command misspelt as well as a tool, so both lists are pointed to.
int RefuseUnknownTool(const CommandContext& context, HRESULT found) {
  return ReportMisuse(context.json, Concat(DescribeFailure(found),
                                           u" `trellion list` shows the tools, and "
                                           u"`trellion --help` the commands."));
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
  for (const auto& tool : tools) {
    const StringView summary = ToolSummary(tool->Name());
    PrintLine(Concat(tool->Name(), String(width + 2 - tool->Name().size(), u' '),
                     summary.empty() ? StringView(tool->DisplayName()) : summary));
  }
  return kSuccess;
}

int ExplainTool(const CommandContext& context, StringView name) {
  ComPtr<IGPFunction2> tool;
  if (const HRESULT found = CreateTool(name, &tool); FAILED(found)) return RefuseUnknownTool(context, found);
  GPParameters parameters;
  if (const HRESULT listed = tool->get_ParameterList(&parameters); FAILED(listed))
    return ReportResult(context.json, listed);

  std::vector<ParameterHelp> described;
  if (const HRESULT filled = DescribeParameters(*tool, parameters, &described); FAILED(filled))
    return ReportResult(context.json, filled);

  if (!context.json) {
    PrintToolHelp(*tool, described);
    return kSuccess;
  }
  Json help = ToJson(*tool);
  for (const ParameterHelp& parameter : described) help["parameters"].push_back(ToJson(tool->Name(), parameter));
  PrintJson(help);
  return kSuccess;
}

int RunToolCommand(const CommandContext& context, StringView name, StringArray arguments) {
  ComPtr<IGPFunction2> tool;
  if (const HRESULT found = CreateTool(name, &tool); FAILED(found)) return RefuseUnknownTool(context, found);
  ToolRun run = RunTool({String(name), std::move(arguments), context.options, context.cancel, PrintMessage});
  // What the files that the tool read changed of their values, which no message of the tool tells.
  for (String& warning : gdb::TakeReadWarnings()) {
    ToolMessage& told = run.messages.emplace_back();
    told.severity = Severity::Warning;
    told.text = std::move(warning);
    PrintMessage(told);
  }
  return ReportRun(context.json, run);
}

}  // namespace trellion::cli
