#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <span>

#include "platform/packed_texts.h"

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

/// A `SummaryRow` with the places of its texts in a packed table, which holds no address (platform/packed_texts.h):
/// every command copied the rows themselves as it started.
struct PackedSummary {
  SummaryRow::Topic topic = SummaryRow::Topic::Tool;
  packed_texts::Place tool;
  packed_texts::Place parameter;
  packed_texts::Place keyword;
  packed_texts::Place text;
};

template <std::size_t kRows, std::size_t kCharacters>
struct PackedSummaries {
  std::array<PackedSummary, kRows> rows{};
  packed_texts::Characters<kCharacters> characters;
};

template <class Texts>
constexpr PackedSummary Pack(const SummaryRow& row, Texts& texts) {
  return {row.topic, texts.Add(row.tool), texts.Add(row.parameter), texts.Add(row.keyword), texts.Add(row.text)};
}

template <const auto& kRows>
constexpr auto PackSummaries() {
  constexpr std::size_t kCharacters = [] {
    packed_texts::Counter counter;
    for (const SummaryRow& row : kRows) Pack(row, counter);
    return counter.size;
  }();
  PackedSummaries<std::size(kRows), kCharacters> table;
  for (std::size_t i = 0; i < std::size(kRows); ++i) table.rows[i] = Pack(kRows[i], table.characters);
  return table;
}

/// A packed table of summaries, read row by row.
class SummaryTable {
 public:
  template <std::size_t kRows, std::size_t kCharacters>
  constexpr SummaryTable(const PackedSummaries<kRows, kCharacters>& table)
      : rows_(table.rows), characters_(table.characters.units.data()) {}

  std::size_t size() const { return rows_.size(); }

  SummaryRow operator[](std::size_t index) const {
    const PackedSummary& row = rows_[index];
    const auto text = [&](packed_texts::Place place) { return packed_texts::TextAt(characters_, place); };
    return {row.topic, text(row.tool), text(row.parameter), text(row.keyword), text(row.text)};
  }

 private:
  std::span<const PackedSummary> rows_;
  const char16_t* characters_;
};

/// The packed table of `kRows`, a table of `SummaryRow` that is then read only as the program is compiled.
template <const auto& kRows>
inline constexpr auto kPackedSummaries = PackSummaries<kRows>();

// A table for each family of tools.
SummaryTable SharedParameterSummaries();
SummaryTable LayerToolSummaries();
SummaryTable AnalysisToolSummaries();
SummaryTable NetworkToolSummaries();
SummaryTable TurnToolSummaries();
SummaryTable ServiceToolSummaries();

}  // namespace trellion::cli
