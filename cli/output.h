#pragma once

#include <nlohmann/json_fwd.hpp>

#include "host/geoprocessing/tool_runner.h"

namespace trellion::cli {

void PrintJson(const nlohmann::ordered_json& json);
/// The same facts as indented text.
void PrintOutline(const nlohmann::ordered_json& json);

/// On standard error: "error 735 (in_table): Input Locations: a value is required."
void PrintMessage(const ToolMessage& message);

/// Warns on standard error of a setting that the command ignores for its default, and keeps the warning for the JSON
/// that the command ends with, whose reader would otherwise never learn of it.
void WarnOfSetting(StringView text);
/// The warnings of settings so far, each told once: among the messages of a run or as a description's warnings.
StringArray TakeSettingWarnings();

// Each of these ends a command: it writes what is due on standard output, and returns the exit status.

/// The run's messages are taken to have been printed as they came.
int ReportRun(bool json, const ToolRun& run);
/// For a command that is no tool. Says why a failure failed.
int ReportResult(bool json, HRESULT result);
int ReportMisuse(bool json, StringView text);

}  // namespace trellion::cli
