/*
 * Checks the table that carries the parameters of network attributes to and from a solver. One
 * function fills a table value from the network's definition, and the other applies such a table
 * to the solver's settings. The first test sends the defaults there and back. The second feeds in
 * single rows, good and bad, and looks at the return code, the first message and the setting.
 */
#include "src/framework/attribute_parameter_table.h"

#include <gtest/gtest.h>

#include "tests/support/sample_tables.h"
#include "tests/support/town_analysis.h"

namespace trellion {
namespace {

class AttributeParameterTable : public testing::Test {
 protected:
  AttributeParameterTable() {
    // These numbers need nine significant digits, so a conversion to text that kept fewer would
    // show when the values are read back.
    const SafeArray loads{VT_R8, {1000000.25, 2000000.25, 3000000.25}};
    town_.Definition().attributes[0].parameters = {
        {u"wet", ParameterUsage::General, VT_BOOL, false},
        {u"Loads", ParameterUsage::General, VT_ARRAY | VT_R8, loads},
        {u"Pace", ParameterUsage::General, VT_R8, 5.0},
    };
    town_.Network();
    town_.OpenSession();
    tool_context_.EnsureCreated();
  }

  Town town_{"A---B"};
  ToolContext tool_context_;
  ComPtr<IGPValue> value_ = Create<IGPValue>(clsid::kGPRecordSet);
};

TEST_F(AttributeParameterTable, ListsTheDefaultsInOrderAndReadsThemBack) {
  TownAnalysis route(town_, clsid::kRouteSolver);
  const std::vector<AttributeParameterValue> defaults = route.Settings().attribute_parameters;
  Must(FillAttributeParameterValuesTable(value_.Get(), route.Context().NetworkElement().Get()));

  const auto table = As<IGPRecordSet>(value_)->Value();
  EXPECT_EQ(ColumnText(*table, u"ParameterName"), "Loads,Pace,wet,Strength");
  EXPECT_TRUE(ColumnText(*table, u"ParameterValue").ends_with(",5,False,PROHIBITED"));
  // With the settings emptied first, they can equal the defaults again only if each value came
  // back through the table.
  for (AttributeParameterValue& parameter : route.Settings().attribute_parameters) parameter.value = {};
  Must(ApplyAttributeParameterValuesTable(tool_context_, route.Context(), value_.Get(), *CreateMessages()));
  EXPECT_EQ(route.Settings().attribute_parameters, defaults);
}

TEST_F(AttributeParameterTable, GivesTheSolverOnlyValuesThatFit) {
  const struct {
    std::vector<Variant> row;
    int code;
    Variant pace_or_strength;
  } cases[] = {
      {{u"Oneway", u"strength", u"avoid_low"}, 0, 1.3},
      {{u"Oneway", u"Strength", Variant::Null()}, 0, Variant::Null()},
      {{u"Oneway", u"Colour", u"1"}, 30130, -1.0},
      {{u"minutes", u"Pace", u"2,5"}, 0, 2.5},
      {{u"Minutes", u"Pace", u"AVOID_LOW"}, 30132, 5.0},
      {{u"Meters", u"Pace", u"not in use"}, 0, 5.0},
      {{u"Tolls", u"Pace", u"1"}, 30114, 5.0},
  };
  for (const auto& [row, code, expected] : cases) {
    TownAnalysis route(town_, clsid::kRouteSolver);
    ComPtr<ITable> table;
    Must(BuildAttributeParameterValuesSchema(&table));
    Must(InsertRows(*table, {row}));
    As<IGPRecordSet>(value_)->SetValue(table);
    const auto messages = CreateMessages();

    const HRESULT result = ApplyAttributeParameterValuesTable(tool_context_, route.Context(), value_.Get(), *messages);

    SCOPED_TRACE(ToUtf8(row[0].Text() + u" " + row[2].Text()));
    // The Colour and Tolls rows leave a message, yet the call succeeds. AVOID_LOW, which stands
    // for 1.3 as a Strength of Oneway, does not fit Pace and fails the call.
    EXPECT_EQ(result, code == 30132 ? E_FAIL : S_OK);
    EXPECT_EQ(messages->Messages().empty() ? 0 : messages->Messages()[0].code, code);
    SolverSettings& settings = route.Settings();
    // The rows for Meters and Tolls are checked against the Pace of Minutes too, which must still
    // have its default of 5.
    const bool is_restriction = row[0].Text() == u"Oneway";
    EXPECT_EQ((is_restriction ? settings.FindAttributeParameter(u"Oneway", u"Strength")
                              : settings.FindAttributeParameter(u"Minutes", u"Pace"))
                  ->value,
              expected);
  }
}

}  // namespace
}  // namespace trellion
