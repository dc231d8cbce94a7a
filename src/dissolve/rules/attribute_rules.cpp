/*
 * Derives from a network's attributes how each field of the edge source must behave when edges are
 * merged. Every attribute is first described by its evaluators in both directions. Rules are then
 * added in three passes, one-way restrictions, other attributes that are not costs, and costs, all
 * sharing one RuleBook. The order matters, because fields claimed by an earlier pass are left out
 * of consideration later.
 */
#include "src/dissolve/rules/attribute_rules.h"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "src/dissolve/messages.h"

namespace trellion::dissolve {
namespace {

// Other covers a missing evaluator as well as an object that does not disclose its fields and
// script.
enum class EvaluatorKind { Other, Constant, Field, Function };

/// How an attribute gets its value on the edges in one direction.
struct Evaluation {
  EvaluatorKind kind = EvaluatorKind::Other;
  FieldEvaluator script = {};
  StringArray fields = {};
};

// Refers to the attribute in the network's definition without copying it, so it must not outlive
// that definition.
struct EdgeAttribute {
  const NetworkAttribute& definition;
  Evaluation along;
  Evaluation against;

  bool IsCost() const { return definition.usage == AttributeUsage::Cost; }
  bool ReadsFields() const { return along.kind == EvaluatorKind::Field && against.kind == EvaluatorKind::Field; }
};

Evaluation Describe(const Evaluator* evaluator) {
  if (!evaluator) return {};
  if (std::holds_alternative<ConstantEvaluator>(*evaluator)) return {EvaluatorKind::Constant};
  if (std::holds_alternative<FunctionEvaluator>(*evaluator)) return {EvaluatorKind::Function};
  if (const auto* script = std::get_if<FieldEvaluator>(evaluator))
    return {EvaluatorKind::Field, *script, script->RequiredFieldNames()};

  const auto& object = std::get<ComPtr<INetworkEvaluator>>(*evaluator);
  const auto script = As<INetworkFieldEvaluator>(object);
  const auto reader = As<INetworkEvaluator2>(object);
  // An evaluator object counts as a field evaluator only if it offers both interfaces and both
  // calls succeed. Otherwise the half-filled description is dropped and Other is returned.
  Evaluation described{EvaluatorKind::Field};
  const bool answers = script && reader && SUCCEEDED(reader->get_RequiredFieldNames(&described.fields)) &&
                       SUCCEEDED(script->GetExpression(&described.script.expression, &described.script.pre_logic));
  return answers ? described : Evaluation();
}

// Compares the names without regard to order or case.
bool SameNames(const StringArray& a, const StringArray& b) {
  return a.size() == b.size() &&
         std::ranges::all_of(a, [&](const String& name) { return ContainsIgnoringCase(b, name); });
}

/// A restriction on one field that is compared with "TF" or "FT".
bool IsOneway(const EdgeAttribute& attribute) {
  const auto& [definition, along, against] = attribute;
  if (!attribute.ReadsFields() || along.fields.size() != 1 || against.fields.size() != 1) return false;
  if (definition.usage != AttributeUsage::Restriction || definition.units != NetworkUnits::Unknown ||
      definition.data_type != AttributeDataType::Boolean) {
    return false;
  }

  // A template may make the comparison in the expression itself.
  const String logic = ToUpper(Concat(along.script.pre_logic, u"\n", along.script.expression));
  std::size_t position = logic.find(u"\"TF\"");
  if (position == String::npos) position = logic.find(u"\"FT\"");
  return position != String::npos && position > 0;
}

HRESULT AddOnewayRestrictionRule(const EdgeAttribute& attribute, RuleBook& rules, IGPMessages& messages) {
  const String& name = attribute.definition.name;
  const String& field = attribute.along.fields.front();
  if (!EqualsIgnoringCase(field, attribute.against.fields.front()))
    return Failure(E_INVALIDARG, Format(u"The one-way restriction %s must read one field in both directions.", name));
  // Several restrictions may read the same one-way field. The first sets the rule, and the rest
  // need neither a second one nor another warning.
  if (rules.IsClaimed(field)) return S_OK;
  rules.RequireSameOneway(field);
  // S_FALSE makes this a warning. As it is not a failure code, the caller's RETURN_IF_FAILED lets
  // the run continue.
  return AddDissolveMessage(messages, S_FALSE, text::kAssumedOneway, name);
}

/// Covers a cost whose script selects on one field and computes from another. False for any other cost.
bool AddSelectCaseRules(const EdgeAttribute& attribute, RuleBook& rules) {
  const StringArray& fields = attribute.along.fields;
  const String& logic = attribute.along.script.pre_logic;
  const std::size_t select = logic.find(u"Select Case");
  if (fields.size() != 2 || fields != attribute.against.fields || select == String::npos) return false;

  // The field named first after "Select Case" is the selector and must be equal; the other is
  // summed. In "Select Case [CLASS]" followed later by [METERS], CLASS is at 12 and METERS further
  // on, so METERS is summed. A field missing from the logic has npos, the largest position, and so
  // counts as the later one.
  const std::size_t first = logic.find(Concat(u"[", fields[0], u"]"), select);
  const std::size_t second = logic.find(Concat(u"[", fields[1], u"]"), select);
  // Positions of two different names are equal only when neither was found, and then nothing tells
  // the selector from the quantity.
  if (first == second) return false;
  rules.Sum(fields[first < second ? 1 : 0], attribute.definition.units);
  rules.RequireEqual(fields[first < second ? 0 : 1]);
  return true;
}

// One field read both ways gets a single rule; two different fields get a rule for the pair, in
// which each follows its own direction. Costs are summed and everything else must be equal.
void AddSingleFieldRule(const EdgeAttribute& attribute, const String& along, const String& against, RuleBook& rules) {
  const NetworkUnits units = attribute.definition.units;
  if (EqualsIgnoringCase(along, against))
    return attribute.IsCost() ? rules.Sum(along, units) : rules.RequireEqual(along);
  return attribute.IsCost() ? rules.SumEachWay(along, against, units) : rules.RequireEqualEachWay(along, against);
}

HRESULT AddFieldEvaluatorRules(const EdgeAttribute& attribute, RuleBook& rules, IGPMessages& messages) {
  if (attribute.IsCost() && AddSelectCaseRules(attribute, rules)) return S_OK;

  const String& name = attribute.definition.name;
  // Fields that already have a rule are left out, so the counts checked below are of those still
  // open. If none is left in either direction, the attribute is covered.
  const StringArray along = rules.Unclaimed(attribute.along.fields);
  const StringArray against = rules.Unclaimed(attribute.against.fields);
  if (along.empty() && against.empty()) return S_OK;
  // The same fields with different scripts may mean that a value depends on the direction. That
  // alone does not stop the run, so it is only a warning.
  if (!attribute.IsCost() && SameNames(attribute.along.fields, attribute.against.fields) &&
      attribute.along.script != attribute.against.script) {
    AddDissolveMessage(messages, S_FALSE, text::kScriptsDiffer, name, Join(along, u", "));
  }

  // A total can be spread over just one field. A cost that reads CLASS and METERS still passes if
  // CLASS was claimed by an earlier attribute, which leaves METERS to be summed.
  if (attribute.IsCost() && along.size() != 1) return Refuse(messages, text::kTooManyFieldsInCost, name);
  if (along.size() != against.size()) return Refuse(messages, text::kFieldCountsDiffer, name);
  if (along.size() == 1) {
    AddSingleFieldRule(attribute, along.front(), against.front(), rules);
    return S_OK;
  }
  // With several fields there is no telling which one along belongs to which one against, so both
  // directions must read the same set. Each of these fields must then be equal.
  if (!SameNames(along, against)) return Refuse(messages, text::kFieldsDiffer, name);
  for (const String& field : along) rules.RequireEqual(field);
  return S_OK;
}

HRESULT AddRules(const EdgeAttribute& attribute, RuleBook& rules, IGPMessages& messages) {
  if (attribute.ReadsFields()) return AddFieldEvaluatorRules(attribute, rules, messages);
  const EvaluatorKind along = attribute.along.kind;
  const EvaluatorKind against = attribute.against.kind;
  // These kinds give no fields to make rules for, so matching kinds need nothing more. Other along
  // the edge with a constant against it is accepted too; remaining mixtures are refused.
  if (along == against || (along == EvaluatorKind::Other && against == EvaluatorKind::Constant)) return S_OK;
  return Failure(E_INVALIDARG, Format(u"The attribute %s needs the same kind of evaluator in both directions.",
                                      attribute.definition.name));
}

}  // namespace

HRESULT AddAttributeRules(const NetworkDefinition& network, const NetworkSource& edge_source, RuleBook& rules,
                          IGPMessages& messages) {
  std::vector<EdgeAttribute> attributes;
  for (const NetworkAttribute& attribute : network.attributes) {
    attributes.push_back({attribute, Describe(attribute.FindEvaluator(edge_source.name, EdgeDirection::Along)),
                          Describe(attribute.FindEvaluator(edge_source.name, EdgeDirection::Against))});
  }

  // One-way fields come first, so that the general pass does not demand plain equality of a field
  // whose meaning turns with the direction of the edge.
  for (const EdgeAttribute& attribute : attributes) {
    if (IsOneway(attribute)) RETURN_IF_FAILED(AddOnewayRestrictionRule(attribute, rules, messages));
  }
  // False comes first, so costs are handled last. By then the fields that select or restrict are
  // claimed, and what is left of a cost can be the single field to sum.
  for (const bool costs : {false, true}) {
    for (const EdgeAttribute& attribute : attributes) {
      if (attribute.IsCost() == costs) RETURN_IF_FAILED(AddRules(attribute, rules, messages));
    }
  }
  return S_OK;
}

}  // namespace trellion::dissolve
