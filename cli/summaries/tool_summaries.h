#pragma once

#include <vector>

#include "cli/summaries/summary_rows.h"

namespace trellion::cli {

// Each is empty when no row says it. A tool's own row for a parameter comes before a shared one.
StringView ToolSummary(StringView tool);
StringView ParameterSummary(StringView tool, StringView parameter);
StringView KeywordSummary(StringView tool, StringView parameter, StringView keyword);
/// Where a value left out comes from, when that is not one fixed value.
StringView DefaultSummary(StringView tool, StringView parameter);

/// Every row of every table, for the checks that each tool and parameter has its texts.
std::vector<SummaryRow> AllSummaryRows();

}  // namespace trellion::cli
