#pragma once

#include <span>

#include "platform/text.h"

// What `help` and `list` say of each tool, its parameters and their keywords, in words of our own. The tools tell
// their names, types and defaults themselves; these tables say what they are for. A row is found by its tool and
// parameter names, so that a tool's parameter rows and these texts can change apart.
namespace trellion::cli {

struct SummaryRow {
  enum class Topic { Tool, Parameter, Keyword, Default };

  Topic topic = Topic::Tool;
  /// Empty for a parameter of that name in any tool that has no row of its own for it.
  StringView tool;
  StringView parameter;
  StringView keyword;
  StringView text;
};

/// One sentence on what the tool does for the user.
constexpr SummaryRow Tool(StringView tool, StringView text) { return {SummaryRow::Topic::Tool, tool, {}, {}, text}; }

/// One sentence on a parameter of one tool.
constexpr SummaryRow Parameter(StringView tool, StringView parameter, StringView text) {
  return {SummaryRow::Topic::Parameter, tool, parameter, {}, text};
}

/// A parameter that means the same in every tool that has it.
constexpr SummaryRow Shared(StringView parameter, StringView text) {
  return {SummaryRow::Topic::Parameter, {}, parameter, {}, text};
}

/// What a keyword does, where its word alone does not say it. The tool may be empty, as for `Shared`.
constexpr SummaryRow Keyword(StringView tool, StringView parameter, StringView keyword, StringView text) {
  return {SummaryRow::Topic::Keyword, tool, parameter, keyword, text};
}

/// Where a value left out comes from, when the tool fills it in from other inputs.
constexpr SummaryRow FilledIn(StringView tool, StringView parameter, StringView text) {
  return {SummaryRow::Topic::Default, tool, parameter, {}, text};
}

// A table for each family of tools.
std::span<const SummaryRow> SharedParameterSummaries();
std::span<const SummaryRow> LayerToolSummaries();
std::span<const SummaryRow> AnalysisToolSummaries();
std::span<const SummaryRow> NetworkToolSummaries();
std::span<const SummaryRow> TurnToolSummaries();
std::span<const SummaryRow> ServiceToolSummaries();

}  // namespace trellion::cli
