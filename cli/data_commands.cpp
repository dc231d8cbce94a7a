#include "cli/data_commands.h"

#include "cli/output.h"

namespace trellion::cli {

int Describe(const CommandContext& context, StringView) { return ReportResult(context.json, E_NOTIMPL); }

int Copy(const CommandContext& context, StringView, StringView, bool) { return ReportResult(context.json, E_NOTIMPL); }

}  // namespace trellion::cli
