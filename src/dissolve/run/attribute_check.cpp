/*
 * Tests a proposed merge by computing attribute values for both edges and for the merged row, then
 * comparing them. `Open` picks the attributes that need this and prepares a supply of values for
 * each direction. `Allows` asks them in turn and marks the one that refuses, and `Report` later
 * turns those marks into warnings. `Open` must therefore come first and `Report` after the last
 * pair.
 */
#include "src/dissolve/run/attribute_check.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/activation.h"
#include "platform/format.h"

namespace trellion::dissolve {
namespace {

/// Allows for fields of single precision.
constexpr double kRoundingError = 1e-6;

/// A negative cost closes its edge, whatever its size.
bool IsSum(double a, double b, double merged) {
  // Two closed edges may give a closed one, but a closed edge never joins an open one. The allowed
  // error grows with the merged cost: for 40 + 60, a result of 100.00005 passes, since the limit
  // there is about 0.0001.
  if (a < 0 || b < 0) return a < 0 && b < 0 && merged < 0;
  return std::abs(a + b - merged) <= kRoundingError * merged;
}

// NaN is unequal to itself, so without the second test two edges without a number could never
// match.
bool IsSame(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

StringArray FieldsRead(const Evaluator* evaluator) {
  const auto* script = std::get_if<FieldEvaluator>(evaluator);
  return script ? script->RequiredFieldNames() : StringArray();
}

}  // namespace

HRESULT AttributeCheck::Supply::Open(const NetworkAttribute& attribute, const Evaluator* evaluator,
                                     const FieldDefs& fields) {
  if (const auto* text = std::get_if<FieldEvaluator>(evaluator)) {
    RETURN_IF_FAILED(Create(clsid::kEdgeScript, &script));
    return script->Compile(attribute, *text, fields);
  }
  // A function follows another attribute, which is checked itself.
  const auto* given = std::get_if<ConstantEvaluator>(evaluator);
  // `get_if` gives null for a null evaluator too, so a direction without an evaluator falls back
  // to the attribute's default.
  return Return(&constant, given ? given->value : attribute.edge_default);
}

bool AttributeCheck::Attribute::IsKept(const ComparedEdge& a, const ComparedEdge& b, const IRowBuffer& merged,
                                       bool forward) const {
  // An edge that runs against the merged one is crossed the other way. For `forward` false and
  // `a.along` false, the two are equal and the edge's own along value counts. The merged row needs
  // no such turn.
  const std::optional<double> of_a = (a.along == forward ? along : against).ValueOf(a.row);
  const std::optional<double> of_b = (b.along == forward ? along : against).ValueOf(b.row);
  const std::optional<double> of_both = (forward ? along : against).ValueOf(merged);
  // A value that cannot be computed counts as a change, so the edges stay apart.
  if (!of_a || !of_b || !of_both) return false;
  return adds_up ? IsSum(*of_a, *of_b, *of_both) : IsSame(*of_a, *of_both) && IsSame(*of_b, *of_both);
}

HRESULT AttributeCheck::Open(const NetworkDefinition& network, const IFeatureClass& edges) {
  for (const NetworkAttribute& attribute : network.attributes) {
    const Evaluator* along = attribute.FindEvaluator(edges.Name(), EdgeDirection::Along);
    const Evaluator* against = attribute.FindEvaluator(edges.Name(), EdgeDirection::Against);
    // A constant cost counts edges, and is meant to be paid less often afterwards.
    const bool adds_up = attribute.usage == AttributeUsage::Cost && !FieldsRead(along).empty();
    // Two evaluators are compared by content. If one is missing, the pointers differ and the
    // attribute counts as directed; if both are missing, it does not.
    const bool is_directed = along && against ? *along != *against : along != against;
    // With the same evaluator both ways, turning an edge round cannot change its value.
    if (!adds_up && !is_directed) continue;

    Attribute& checked = attributes_.emplace_back(Attribute{attribute.name, adds_up});
    RETURN_IF_FAILED(checked.along.Open(attribute, along, edges.Fields()));
    RETURN_IF_FAILED(checked.against.Open(attribute, against, edges.Fields()));
  }
  return S_OK;
}

bool AttributeCheck::Allows(const ComparedEdge& a, const ComparedEdge& b, const IRowBuffer& merged) {
  // The search stops at the first attribute that changes, so a refused pair marks one attribute
  // even if several would change.
  const auto changed = std::ranges::find_if(attributes_, [&](const Attribute& attribute) {
    return !attribute.IsKept(a, b, merged, true) || !attribute.IsKept(a, b, merged, false);
  });
  if (changed == attributes_.end()) return true;
  changed->has_refused = true;
  return false;
}

void AttributeCheck::Report(IGPMessages& messages) const {
  for (const Attribute& attribute : attributes_) {
    // The mark is a flag, not a count, so an attribute gets one warning however many pairs it
    // refused.
    if (!attribute.has_refused) continue;
    messages.AddText(
        Format(u"Some edges were not merged, because that would have changed the attribute %s. To merge "
               u"them, let it read its values from fields of its own, one for each direction if they differ.",
               attribute.name),
        Severity::Warning);
  }
}

}  // namespace trellion::dissolve
