#pragma once

#include "cli/command.h"

namespace trellion::cli {

// `trellion list`, `help` and `run`. Each returns the exit status.
int ListTools(const CommandContext& context);
int ExplainTool(const CommandContext& context, StringView name);
int RunToolCommand(const CommandContext& context, StringView name, StringArray arguments);

}  // namespace trellion::cli
