#include "cli/output.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/terminal.h"
#include "host/geodatabase/field_values.h"
#include "host/geodatabase/sqlite.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trellion::cli {
namespace {

using Json = nlohmann::ordered_json;

StringArray setting_warnings;

/// A cancel ends the run without what it was to make, as an error does.
StringView SeverityName(Severity severity) {
  return severity == Severity::Info ? u"info" : severity == Severity::Warning ? u"warning" : u"error";
}

Json TextOrNull(StringView text) { return text.empty() ? Json() : Json(ToUtf8(text)); }

Json ToJson(const ToolMessage& message) {
  Json inserts = Json::array();
  for (const String& insert : message.inserts) inserts.push_back(ToUtf8(insert));
  return {{"severity", ToUtf8(SeverityName(message.severity))},
          {"code", std::int32_t{message.code}},
          {"parameter", TextOrNull(message.parameter_name)},
          {"inserts", inserts},
          {"text", ToUtf8(message.text)}};
}

Json ToJson(const ToolRun& run) {
  Json messages = Json::array(), outputs = Json::object();
  for (const ToolMessage& message : run.messages) messages.push_back(ToJson(message));
  for (const auto& [name, text] : run.outputs) outputs[ToUtf8(name)] = ToUtf8(text);
  return {{"tool", TextOrNull(run.tool)},
          {"succeeded", run.Succeeded()},
          {"result", ToUtf8(Format(u"0x%08lX", run.result))},
          {"messages", messages},
          {"outputs", outputs}};
}

ExitStatus StatusOf(ToolOutcome outcome) {
  switch (outcome) {
    case ToolOutcome::Succeeded:
      return kSuccess;
    case ToolOutcome::Misused:
      return kWrongUsage;
    case ToolOutcome::Cancelled:
      return kCancelled;
    case ToolOutcome::Failed:
      break;
  }
  return kFailure;
}

int ReportProblem(bool json, ToolOutcome outcome, HRESULT result, Severity severity, StringView text) {
  const ToolMessage message{{.severity = severity, .text = String(text)}};
  PrintMessage(message);
  return ReportRun(json, {.outcome = outcome, .result = result, .messages = {message}});
}

bool IsRecordList(const Json& json) { return json.is_array() && !json.empty() && json.front().is_object(); }

/// A single value, or a list or record of them, on one line, with each control character in it, as of a name or a path,
/// written as \x0A is. Lists of records inside are left out.
String OneLine(const Json& json) {
  if (json.is_primitive()) return EscapedControls(FromUtf8(json.is_string() ? json.get<std::string>() : json.dump()));
  StringArray parts;
  for (const auto& [key, value] : json.items()) {
    if (value.empty() || IsRecordList(value)) continue;
    const String text = value.is_primitive() ? OneLine(value) : Concat(u"(", OneLine(value), u")");
    parts.push_back(json.is_array() || key == "name" ? text : Concat(EscapedControls(FromUtf8(key)), u": ", text));
  }
  return Join(parts, u", ");
}

void PrintRecords(const Json& records, const String& indent) {
  for (const Json& record : records) {
    PrintLine(indent + OneLine(record));
    for (const Json& member : record)
      if (IsRecordList(member)) PrintRecords(member, indent + u"  ");
  }
}

void PrintMembers(const Json& record, const String& indent) {
  for (const auto& [key, value] : record.items()) {
    if (value.empty()) continue;
    const String heading = Concat(indent, EscapedControls(FromUtf8(key)), u":");
    if (value.is_object()) {
      PrintLine(heading);
      PrintMembers(value, indent + u"  ");
    } else if (IsRecordList(value)) {
      PrintLine(heading);
      PrintRecords(value, indent + u"  ");
    } else {
      PrintLine(Concat(heading, u" ", OneLine(value)));
    }
  }
}

}  // namespace

void PrintOutline(const Json& json) { PrintMembers(json, {}); }

void PrintJson(const Json& json) { PrintLine(FromUtf8(json.dump(2))); }

void PrintMessage(const ToolMessage& message) {
  if (message.severity == Severity::Info || message.severity == Severity::Abort) return PrintNotice(message.text);
  String heading(SeverityName(message.severity));
  // Some messages carry a result in place of a code, which tells the reader nothing.
  if (std::int32_t{message.code} > S_FALSE) heading += u" " + ToString(std::int32_t{message.code});
  if (!message.parameter_name.empty()) heading += Concat(u" (", message.parameter_name, u")");
  PrintNotice(Concat(heading, u": ", message.text));
}

void WarnOfSetting(StringView text) {
  PrintMessage({{.severity = Severity::Warning, .text = String(text)}});
  setting_warnings.emplace_back(text);
}

StringArray TakeSettingWarnings() { return std::exchange(setting_warnings, {}); }

int ReportRun(bool json, const ToolRun& given) {
  ToolRun run = given;
  // Those of the settings were told before the run began, and come first.
  std::vector<ToolMessage> settings;
  for (String& warning : TakeSettingWarnings())
    settings.push_back({{.severity = Severity::Warning, .text = std::move(warning)}});
  run.messages.insert(run.messages.begin(), settings.begin(), settings.end());
  // A geodatabase that the command closed may keep its changes only in its log, which the run itself cannot see, and
  // the values that it stored as null in place of numbers are told of by no tool. A run that failed stored none.
  StringArray warnings = gdb::TakeNotANumberWarnings();
  if (!run.Succeeded()) warnings.clear();
  std::ranges::move(gdb::TakeSaveWarnings(), std::back_inserter(warnings));
  for (String& warning : warnings) {
    ToolMessage& told = run.messages.emplace_back();
    told.severity = Severity::Warning;
    told.text = std::move(warning);
    PrintMessage(told);
  }
  if (json) PrintJson(ToJson(run));
  // One line to each value, as a script reads them, where a path may hold a line break. An empty one is a value too,
  // as a key that a write made none.
  if (!json && run.Succeeded())
    for (const auto& [name, text] : run.outputs) PrintLine(Concat(name, u"=", EscapedControls(text)));
  return StatusOf(run.outcome);
}

int ReportResult(bool json, HRESULT result) {
  if (SUCCEEDED(result)) return ReportRun(json, {.outcome = ToolOutcome::Succeeded, .result = result});
  if (result == E_ABORT) return ReportProblem(json, ToolOutcome::Cancelled, result, Severity::Abort, u"Cancelled.");
  return ReportProblem(json, ToolOutcome::Failed, result, Severity::Error, DescribeFailure(result));
}

int ReportMisuse(bool json, StringView text) {
  return ReportProblem(json, ToolOutcome::Misused, E_INVALIDARG, Severity::Error, text);
}

}  // namespace trellion::cli
