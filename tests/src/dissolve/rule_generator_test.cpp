/*
 * Checks how DissolveNetworkRuleGenerator picks a comparison rule for the fields of an edge
 * source, and how it rewrites a network definition for the dissolved data. RulesFor wraps
 * attribute XML in a whole definition, generates the rules and passes them through Describe, which
 * gives short text to compare with a pattern.
 */
#include "src/dissolve/rules/rule_generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/activation.h"
#include "tests/support/town.h"
#include "trellion/dissolve_comparators.h"

namespace trellion {
namespace {

template <class Face>
void Describe(const ComPtr<IUnknown>& rule, const char* kind, std::string& text) {
  // A rule is offered to this function once for each interface and adds text only if it has that
  // interface, so unsuitable calls are harmless.
  const auto comparator = As<Face>(rule);
  if (!comparator) return;
  String first;
  String second;
  comparator->get_FieldName(&first);
  // Only comparators for a pair of fields have a second name. The names are joined without a
  // separator, so a pair of A and B reads "sum(AB)".
  if constexpr (std::derived_from<Face, FieldPairComparatorSettings>) comparator->get_SecondFieldName(&second);
  text += kind + ToUtf8(Concat(u"(", first, second, u") "));
}

/// The rules for the edge source S, and then the messages.
std::string RulesFor(const std::string& attributes, const std::string& directions = {}) {
  const auto element = Create<IDENetworkDataset>(clsid::kDENetworkDataset);
  Must(element->SetDefinition(
      DefinitionFrom(R"(<NetworkDataset name="N"><Sources><EdgeSource name="S"/></Sources><Attributes>)" + attributes +
                     R"(</Attributes><Directions><Source name="S" streetNameField="N">)" + directions +
                     "</Source></Directions></NetworkDataset>")));
  const ComPtr<IGPMessages> messages = CreateMessages();
  ComPtr<IArray> rules;
  const HRESULT result =
      MakeObject<DissolveNetworkRuleGenerator>()->GenerateRules(element.Get(), &rules, messages.Get());

  std::string text = FAILED(result) ? "refused " : "";
  // The rule at index 0 is left out of the text. The array may be null after a refusal, hence the
  // test before Count.
  for (std::int32_t i = 1; rules && i < rules->Count(); ++i) {
    Describe<IUndirectedDuplicationComparator>(rules->At(i), "equal", text);
    Describe<IDirectedDuplicationComparator>(rules->At(i), "equal", text);
    Describe<IDirectedParsedValueComparator>(rules->At(i), "oneway", text);
    Describe<IUndirectedSummationComparator>(rules->At(i), "sum", text);
    Describe<IDirectedSummationComparator>(rules->At(i), "sum", text);
  }
  for (const GPMessage& message : messages->Messages()) text += ToUtf8(message.text);
  return text;
}

/// An attribute named for its usage, with a script for each direction.
std::string Attribute(const std::string& usage, const std::string& along, const std::string& against = {}) {
  const auto evaluator = [](const std::string& direction, const std::string& script) {
    return "<Evaluator source='S' expression='v' direction='" + direction + "'>" + script + "</Evaluator>";
  };
  // An empty second script stands for the same script in both directions. The attribute is named
  // like its usage, so a message about it reads "Cost uses too many fields".
  return "<Attribute name='" + usage + "' usage='" + usage + "'>" + evaluator("FromTo", along) +
         evaluator("ToFrom", against.empty() ? along : against) + "</Attribute>";
}

TEST(RuleGenerator, GivesEachFieldTheRuleOfItsFirstUse) {
  const TestHost host;
  // The patterns must match the whole text, so brackets are escaped and ".*" takes up the rest of
  // a message. A cost field is added up and a descriptor field must be equal. Hence [A]/[B] alone
  // is refused, but it passes once a descriptor has claimed B. A field that selects a case must be
  // equal too. N is the street name field and gets no further rule here.
  const std::pair<std::string, const char*> cases[] = {
      {Attribute("Cost", "v=[A]"), "sum\\(A\\) "},
      {Attribute("Cost", "v=[A]", "v=[B]"), "sum\\(AB\\) "},
      {Attribute("Descriptor", "v=[A]", "v=[B]"), "equal\\(AB\\) "},
      {Attribute("Descriptor", "v=[A]+[N]+[B]"), "equal\\(A\\) equal\\(B\\) "},
      {Attribute("Cost", "v=[A]/[B]") + Attribute("Descriptor", "v=[B]"), "equal\\(B\\) sum\\(A\\) "},
      {Attribute("Cost", "m=[A]\nSelect Case [B]\nCase 1: v=m\nEnd Select"), "sum\\(A\\) equal\\(B\\) "},
      {Attribute("Descriptor", "v=[A]") + Attribute("Restriction", R"(v=[A]="tf")", R"(v=[A]="ft")"),
       "oneway\\(A\\) .*assumed to be a oneway.*"},
      {Attribute("Restriction", "v=[A]=1", "v=[A]=2"), "equal\\(A\\) .*common field A but has differing.*"},
      {Attribute("Cost", "v=[A]/[B]"), "refused .*Cost uses too many fields.*"},
      {Attribute("Descriptor", "v=[A]", "v=[A]+[B]"), "refused .*different number of fields.*"},
      {Attribute("Descriptor", "v=[A]+[B]", "v=[A]+[C]"), "refused .*does not use the same fields.*"},
      {"<Attribute name='C' usage='Cost'><Evaluator source='S' direction='FromTo' expression='[A]'/></Attribute>",
       "refused "},
  };
  for (const auto& [attributes, expected] : cases) EXPECT_THAT(RulesFor(attributes), testing::MatchesRegex(expected));

  // The combined field `n` matches the street name field N in spite of its case, so only the
  // number and type fields add rules.
  EXPECT_EQ(RulesFor({}, "<Shields combinedField='n' numberField='A' typeField='B'/>"), "equal(A) equal(B) ");
}

TEST(RuleGenerator, RenamesWholeFieldsInTheDissolvedDefinition) {
  Town town("A---B");
  town.Set("AB", u"FT_Minutes", 1.0);
  // FT_Minutes contains the old name and must stay, while [minutes] is the same field in other
  // letters and must be renamed. The bare variable m stays too.
  town.Definition().attributes[0].evaluators[0].evaluator =
      FieldEvaluator{u"[Minutes] + m", u"m = [FT_Minutes] + [minutes]"};
  const auto generator = MakeObject<DissolveNetworkRuleGenerator>();
  // The class ID for the turns has to be registered before the definition is created; the one for
  // the streets, 41, is passed in the call.
  generator->AddElementPair(u"Turns", 42);
  ComPtr<IDENetworkDataset> element;
  Must(generator->CreateDissolvedDefinition(town.Network().Element().Get(), nullptr, 41, u"Minutes", u"Minutes_1",
                                            &element));

  const NetworkDefinition& network = element->Definition();
  EXPECT_EQ(network.attributes[0].evaluators[0].evaluator,
            Evaluator(FieldEvaluator{u"[Minutes_1] + m", u"m = [FT_Minutes] + [Minutes_1]"}));
  // The second evaluator is expected to keep the old field name, so the renaming must not reach
  // every script.
  EXPECT_EQ(network.attributes[0].evaluators[1].evaluator, Evaluator(FieldEvaluator{u"[Minutes]"}));
  EXPECT_EQ(network.FindSource(u"Streets")->class_id, 41);
  EXPECT_EQ(network.FindSource(u"Turns")->class_id, 42);
  EXPECT_EQ(network.FindSource(u"Streets_Override")->id, 4);
}

}  // namespace
}  // namespace trellion
