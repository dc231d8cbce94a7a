/*
 * Holds the help texts and the tools against each other in both directions: what a tool offers
 * must have a text, and a text must belong to something that a tool offers. The tools themselves
 * are asked for their parameters, so the catalogue follows them without a list kept by hand. The
 * last test needs no catalogue and compares single lookups with fixed texts.
 */
#include "cli/summaries/tool_summaries.h"

#include <gmock/gmock.h>

#include <map>
#include <set>
#include <string>

#include "host/api/turn_description.h"
#include "host/geoprocessing/toolbox.h"
#include "tests/support/test_host.h"

namespace trellion::cli {
namespace {

using Topic = SummaryRow::Topic;

/// The parameters of each tool, with their keywords.
using Catalogue = std::map<String, std::map<String, StringArray>>;

// A tool gets its entry when its first parameter is stored, so one without parameters, or whose
// list could not be read, is absent from the result. The fixed count in the first test would show
// that.
Catalogue ReadTools() {
  Catalogue tools;
  for (const ComPtr<IGPFunction2>& tool : CreateAllTools()) {
    GPParameters parameters;
    EXPECT_EQ(tool->get_ParameterList(&parameters), S_OK);
    for (const GPParameter& parameter : parameters) tools[tool->Name()][parameter.name] = parameter.domain.keywords;
  }
  return tools;
}

// An empty text, which is what a lookup without a row gives, is turned down before back() is
// called on it.
bool IsSentence(StringView text) { return !text.empty() && text.back() == u'.' && text.find(u'\n') == String::npos; }

class ToolSummaries : public testing::Test {
 protected:
  // Keep this above tools_: members are made in the order of their declaration, so the host exists
  // while ReadTools creates the tools.
  TestHost host_;
  const Catalogue tools_ = ReadTools();
};

TEST_F(ToolSummaries, EveryToolAndParameterHasASentence) {
  // With an empty catalogue the loop below would pass without checking anything. A new tool has to
  // raise this number.
  ASSERT_EQ(tools_.size(), 33u);
  for (const auto& [tool, parameters] : tools_) {
    EXPECT_TRUE(IsSentence(ToolSummary(tool))) << ToUtf8(tool) << ": add its row to a table in cli/summaries";
    for (const auto& [parameter, keywords] : parameters)
      EXPECT_TRUE(IsSentence(ParameterSummary(tool, parameter)))
          << ToUtf8(tool) << " " << ToUtf8(parameter) << ": add its row to a table in cli/summaries";
  }
}

// The help gives the most that the tool takes, as its error does, which comes from the turns' own limit.
TEST_F(ToolSummaries, GiveTheMostEdgesThatATurnTakes) {
  // The full stop belongs to the expected text: were the limit 20, "at most 20." would not be
  // found in "at most 200.".
  EXPECT_THAT(ToUtf8(ParameterSummary(u"IncreaseMaximumEdges", u"maximum_edges")),
              testing::HasSubstr("at most " + std::to_string(TurnDescription::kMostEdges) + "."));
  const std::string range = "from " + std::to_string(TurnDescription::kFewestEdges) + " to " +
                            std::to_string(TurnDescription::kMostEdges) + ".";
  for (const StringView tool : {u"CreateTurnFeatureClass", u"TurnTableToTurnFeatureClass"})
    EXPECT_THAT(ToUtf8(ParameterSummary(tool, u"maximum_edges")), testing::HasSubstr(range)) << ToUtf8(tool);
}

TEST_F(ToolSummaries, EveryRowSpeaksOfWhatIsThere) {
  // Holds the parameters that already have a row without a tool; a second such row would leave two
  // texts for one name.
  std::set<String> shared_parameters;
  for (const SummaryRow& row : AllSummaryRows()) {
    const String where = Concat(row.tool, u" ", row.parameter, u" ", row.keyword);
    if (row.topic == Topic::Tool) {
      EXPECT_TRUE(tools_.contains(String(row.tool))) << ToUtf8(where);
      continue;
    }
    // A shared row must serve some tool, and a keyword must be one that a parameter of its name offers.
    bool found = false;
    for (const auto& [tool, parameters] : tools_) {
      // A row that names no tool is tried against them all, and one that names a tool against that
      // one only.
      if (!row.tool.empty() && row.tool != tool) continue;
      const auto parameter = parameters.find(String(row.parameter));
      if (parameter == parameters.end()) continue;
      const StringArray& keywords = parameter->second;
      // For a parameter's row the name is enough; a keyword's row also needs its keyword in the
      // list. An earlier match is kept, since another tool may have a parameter of the same name
      // without that keyword.
      found = found || row.topic != Topic::Keyword || std::ranges::count(keywords, row.keyword) > 0;
    }
    EXPECT_TRUE(found) << ToUtf8(where) << " is not a parameter or keyword of any tool";
    if (row.topic == Topic::Keyword) {
      EXPECT_NE(row.text.back(), u'.') << ToUtf8(where) << ": a phrase, not a sentence";
    }
    if (row.topic == Topic::Parameter && row.tool.empty()) {
      EXPECT_TRUE(shared_parameters.insert(String(row.parameter)).second) << ToUtf8(where) << " is shared twice";
    }
  }
}

// Solve has wording of its own for a parameter that AddLocations describes in general terms. An
// unknown tool or keyword gives an empty text and no error, which is what lets the tests above
// notice a missing row.
TEST(ToolSummary, AToolsOwnRowComesBeforeASharedOne) {
  const std::pair<StringView, std::string_view> cases[] = {
      {ParameterSummary(u"Solve", u"in_network_analysis_layer"),
       "The analysis layer to solve, by its name or its path."},
      {ParameterSummary(u"AddLocations", u"in_network_analysis_layer"),
       "The analysis layer to work on, by its name or its path."},
      {KeywordSummary(u"MakeRouteLayer", u"UTurn_policy", u"ALLOW_DEAD_ENDS_ONLY"), "only at a dead end"},
      {KeywordSummary(u"MakeRouteLayer", u"UTurn_policy", u"NO_SUCH_KEYWORD"), ""},
      {DefaultSummary(u"Directions", u"report_units"), "the layer's, as last set; a new layer takes its network's"},
      {ToolSummary(u"NoSuchTool"), ""},
  };
  for (const auto& [found, expected] : cases) EXPECT_EQ(ToUtf8(found), expected);
}

}  // namespace
}  // namespace trellion::cli
