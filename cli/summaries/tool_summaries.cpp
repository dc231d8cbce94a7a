/*
 * Finds help texts by topic, tool, parameter and keyword in one list of rows, joined from the
 * tables on the first lookup and kept until the process ends. The public lookups differ only in
 * the topic and keys that they hand to the one search.
 */
#include "cli/summaries/tool_summaries.h"

#include <algorithm>

namespace trellion::cli {
namespace {

using Topic = SummaryRow::Topic;

const std::vector<SummaryRow>& Rows() {
  static const std::vector<SummaryRow> rows = AllSummaryRows();
  return rows;
}

StringView Find(Topic topic, StringView tool, StringView parameter, StringView keyword = {}) {
  const auto matches = [&](StringView row_tool) {
    // The tool name is captured by value because this lambda is used after the call that made it
    // has returned; a reference to it would dangle.
    return [&, row_tool](const SummaryRow& row) {
      return row.topic == topic && row.tool == row_tool && row.parameter == parameter && row.keyword == keyword;
    };
  };
  const auto& rows = Rows();
  if (const auto own = std::ranges::find_if(rows, matches(tool)); own != rows.end()) return own->text;
  // A tool's summary has no shared form, and an empty tool has just searched the shared rows.
  if (tool.empty() || topic == Topic::Tool) return {};
  const auto shared = std::ranges::find_if(rows, matches({}));
  return shared == rows.end() ? StringView() : shared->text;
}

}  // namespace

StringView ToolSummary(StringView tool) { return Find(Topic::Tool, tool, {}); }

StringView ParameterSummary(StringView tool, StringView parameter) { return Find(Topic::Parameter, tool, parameter); }

StringView KeywordSummary(StringView tool, StringView parameter, StringView keyword) {
  return Find(Topic::Keyword, tool, parameter, keyword);
}

StringView DefaultSummary(StringView tool, StringView parameter) { return Find(Topic::Default, tool, parameter); }

std::vector<SummaryRow> AllSummaryRows() {
  std::vector<SummaryRow> rows;
  // The order counts: of two rows with the same keys, the lookup returns the earlier.
  for (const auto table : {SharedParameterSummaries(), LayerToolSummaries(), AnalysisToolSummaries(),
                           NetworkToolSummaries(), TurnToolSummaries(), ServiceToolSummaries()})
    for (std::size_t i = 0; i < table.size(); ++i) rows.push_back(table[i]);
  return rows;
}

}  // namespace trellion::cli
