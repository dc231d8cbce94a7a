/*
 * Compiles short script snippets and compares the value or the error that comes back. Compile
 * supplies a fixed list of fields and Evaluate runs the result on one fixed row, so a table row
 * needs only text and an expected outcome. Statements run before the expression, which can read
 * the variables they set. The last test goes through FieldEvaluator instead and asks which fields
 * a script reads.
 */
#include "host/network/script/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/api/network_definition.h"

namespace trellion::script {
namespace {

Script Compile(StringView pre_logic, StringView expression) {
  // A name's position here becomes its index in the row, so this order must match the values in
  // Evaluate: Meters is 120, Road Class is "trunk" and Missing is Null.
  const StringArray names = {u"Meters", u"Road Class", u"Missing"};
  return Script(pre_logic, expression, [&](const String& name) -> std::size_t {
    const auto found = std::ranges::find(names, name);
    if (found == names.end()) throw Error{u"no such field"};
    return found - names.begin();
  });
}

Value Evaluate(StringView pre_logic, StringView expression) {
  return Compile(pre_logic, expression).Run(std::vector<Value>{120.0, u"trunk", Null()});
}

TEST(Script, EvaluatesExpressions) {
  // Power binds tighter than the minus sign, so -2 ^ 2 + 2 ^ -1 is -4 + 0.5. Two texts compare as
  // text, which puts "10" before "9", but a text against a number compares as a number. Null makes
  // both = and <> false against a number, yet acts as an empty text against a text.
  const std::pair<StringView, Value> cases[] = {
      {u"1 + 2 * 3 - 4 / 8", 6.5},
      {u"10 - 4 - 3", 3.0},
      {u"-2 ^ 2 + 2 ^ -1", -3.5},
      {u"7 \\ 2 + 7 Mod 4 + .5e1", 11.0},
      {u"[Meters] / \"60\"", 2.0},
      {u"\"a\"\"b\" & 1 + 1 & True", u"a\"b2True"},
      {u"Not 1 > 2 And 3 <> 3", false},
      {u"True Or True And False", true},
      {u"2 <= 2 And 2 >= 2 And Not 2 < 2 And \"10\" < \"9\" And \"10\" > 9", true},
      {u"[Road Class] = \"TRUNK\"", false},
      {u"ucase(Left([Road Class], 2)) + Right(\"abc\", 9) + Mid(\"abcde\", 2, 3) + Mid(\"ab\", 7)", u"TRabcbcd"},
      {u"InStr(\"abc\", \"c\") * 10 + InStr(\"abc\", \"x\") + Len(Trim(\" a \"))", 31.0},
      {u"Int(-1.5) + Round(2.6) + Abs(-1) + Sqr(9) + Min(1, 2) * Max(1, 2)", 7.0},
      {u"[Missing] * 2", Null()},
      {u"[Missing] = 0 Or [Missing] <> 0", false},
      {u"IsNull([Missing]) And [Missing] = \"\" And [Missing] <> \"FT\"", true},
  };
  for (const auto& [expression, expected] : cases) EXPECT_EQ(Evaluate({}, expression), expected) << ToUtf8(expression);
}

TEST(Script, RunsStatements) {
  // A one-line If owns the rest of its line up to Else, so the second row runs both x = 1 and x =
  // x + 1. The first matching Case wins, and 100 To 120 includes 120.
  const std::pair<StringView, Value> cases[] = {
      {u"Dim X, y ' [no field]\n y = 2 : x = y * _\n 3", 6.0},
      {u"If [Meters] > 100 Then x = 1 : x = x + 1 Else x = 5", 2.0},
      {u"x = 0\nIf False Then x = 1 : x = 2\nx = x + 10", 10.0},
      {u"If False Then\n x = 1\nElseIf True Then\n If False Then x = 2\nElse\n x = 3\nEnd If", Null()},
      {u"if false then\r\n x = 1\r\nelse\r\n x = 3\r\nend if\r\n", 3.0},
      {u"Select Case [Road Class]\nCase \"a\", \"trunk\": x = 1\nCase \"trunk\": x = 2\nEnd Select", 1.0},
      {u"Select Case [Meters]\nCase Is > 120\n x = 1\nCase 100 To 120\n x = 2\nEnd Select", 2.0},
      {u"Select Case [Missing]\nCase 0: x = 1\nCase Else\n Select Case 2\n Case 2: x = 3\n End Select\nEnd Select",
       3.0},
  };
  for (const auto& [pre_logic, expected] : cases) EXPECT_EQ(Evaluate(pre_logic, u"x"), expected) << ToUtf8(pre_logic);
}

TEST(Script, KeepsEachOfManyVariablesApart) {
  // A generated script may set tens of thousands of variables; each is found again by its name in any case.
  constexpr int kCount = 40'000;
  String pre_logic = u"V0 = [Meters]\n";
  for (int i = 1; i < kCount; ++i) pre_logic += Concat(u"v", ToString(i), u" = V", ToString(i - 1), u" + 1\n");
  // The chain starts at 120 and adds 1 at each of 39,999 links, so taking v0 away leaves 39,999. A
  // lost or mixed-up variable would change that.
  EXPECT_EQ(Evaluate(pre_logic, Concat(u"V", ToString(kCount - 1), u" - v0")), Value(kCount - 1.0));
}

TEST(Script, ForgetsItsVariablesBetweenFeatures) {
  Script script = Compile(u"If [Meters] > 0 Then closed = True", u"closed");
  EXPECT_EQ(script.Run(std::vector<Value>{1.0}), Value(true));
  // The assignment is skipped this time, so a value left over from the first run would show up as
  // True.
  EXPECT_EQ(script.Run(std::vector<Value>{0.0}), Value());
}

TEST(Script, SaysWhatIsWrongAndWhere) {
  struct Case {
    String pre_logic;
    String expression;
    int line;
    const char* complaint;
  };
  String long_sum = u"x = 1";
  for (int i = 0; i < 50'000; ++i) long_sum += u"+1";
  const Case cases[] = {
      {u"x = 1\ny = (2", u"x", 2, "\")\" is expected"},
      {u"\nx = [Metres]", u"x", 2, "no such field"},
      {u"x = \"open", u"x", 1, "closing"},
      {u"If True Then\n x = 1", u"x", 2, "End If"},
      {u"x = 1\nEnd If", u"x", 2, "out of place"},
      {u"x = 1 2", u"x", 1, "end of the line"},
      {u"x = Left(\"a\")", u"x", 1, "number of arguments"},
      {u"x = " + String(50'000, u'('), u"x", 1, "too deeply"},
      {long_sum, u"x", 1, "too deeply"},
      {u"", u"Meters", Error::kInExpression, "[Meters]"},
      {u"", u"", Error::kInExpression, "a value is expected"},
      {u"If True Then\n\n x = 1 / 0\nEnd If", u"x", 3, "division by zero"},
      {u"If False Then\n x = 1\nElseIf [Road Class] > 1 Then\nEnd If", u"x", 3, "\"trunk\" is not a number"},
      {u"", u"Sqr(-1)", Error::kInExpression, "not a finite number"},
  };
  for (const auto& [pre_logic, expression, line, complaint] : cases) {
    try {
      Evaluate(pre_logic, expression);
      ADD_FAILURE() << "no error: " << complaint;
    } catch (const Error& error) {
      EXPECT_EQ(error.line, line) << complaint;
      EXPECT_THAT(ToUtf8(error.message), testing::HasSubstr(complaint));
    }
  }
}

TEST(Script, ListsTheFieldsThatItReads) {
  const FieldEvaluator evaluator{u"x * [Meters] + [class]", u"' it's [old]\nIf [Class] = \"[a']\" Then x = [Speed]"};
  // Fields of the statements come before those of the expression, and [class] is dropped as a
  // repeat of [Class]. The apostrophe in "[a']" must not start a comment, or Speed would be lost.
  EXPECT_EQ(evaluator.RequiredFieldNames(), (StringArray{u"Class", u"Speed", u"Meters"}));
}

}  // namespace
}  // namespace trellion::script
