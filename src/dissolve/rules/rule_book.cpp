/*
 * Turns requests such as "keep equal" or "sum" into configured comparators. The public methods
 * pass through `Add`, which checks the claims, creates the comparator and puts it in the list. A
 * method that has more to set does so afterwards on the returned pointer, which is the same object
 * that the list holds.
 */
#include "src/dissolve/rules/rule_book.h"

#include <vector>

#include "src/dissolve/comparators/duplication_comparators.h"
#include "src/dissolve/comparators/parsed_value_comparator.h"
#include "src/dissolve/comparators/summation_comparators.h"
#include "src/dissolve/settings.h"

namespace trellion::dissolve {
namespace {

/// Edges with this cost are closed, and merge only with each other.
constexpr double kClosedMarker = -1;

// Tolerances for time and distance are separate settings, and the units of the cost decide which
// is read. Without a setting the comparator keeps its own tolerance.
template <class Summation>
void SetUpSummation(Summation& rule, NetworkUnits units) {
  rule.put_Value(kClosedMarker);
  rule.put_Option(true);
  // A ratio below 1 is refused, which leaves the comparator's own.
  rule.put_RatioMultiplier(GetRatioMultiplier());
  const std::optional<double> tolerance = IsTime(units) ? GetTimeTolerance(units) : GetDistanceTolerance(units);
  if (tolerance) rule.put_Tolerance(*tolerance);
}

}  // namespace

template <class Comparator, class... Names>
ComPtr<Comparator> RuleBook::Add(Names... fields) {
  // One empty or claimed name drops the whole rule. This test comes before anything is claimed, so
  // the other field of a dropped pair stays free for a later rule.
  if (((fields.empty() || IsClaimed(fields)) || ...)) return nullptr;
  (claimed_.emplace_back(fields), ...);

  const StringView names[] = {fields...};
  auto rule = MakeObject<Comparator>();
  rule->put_FieldName(names[0]);
  // Decided at compile time, so a comparator for one field needs no `put_SecondFieldName`.
  if constexpr (sizeof...(fields) == 2) rule->put_SecondFieldName(names[1]);
  rules_->Add(rule->Identity());
  return rule;
}

StringArray RuleBook::Unclaimed(StringArray fields) const {
  // `fields` is the method's own copy, so the caller's list stays whole and the remaining names
  // keep their order.
  std::erase_if(fields, [&](const String& field) { return IsClaimed(field); });
  return fields;
}

void RuleBook::RequireEqual(StringView field) { Add<UndirectedDuplicationComparator>(field); }

void RuleBook::RequireEqualEachWay(StringView along, StringView against) {
  Add<DirectedDuplicationComparator>(along, against);
}

void RuleBook::RequireEqualAtJunction(StringView from_end, StringView to_end) {
  // One field for both ends gives the level of the whole edge.
  if (EqualsIgnoringCase(from_end, to_end)) return RequireEqual(from_end);
  Add<DirectedEndpointDuplicationComparator>(from_end, to_end);
}

void RuleBook::RequireSameOneway(StringView field) {
  // `Add` returns null for a dropped rule, and the value lists are then skipped.
  if (const auto rule = Add<DirectedParsedValueComparator>(field)) {
    rule->putref_FirstValueList(MakeStringArray({u"FT", u"F"}).Get());
    rule->putref_SecondValueList(MakeStringArray({u"TF", u"T"}).Get());
  }
}

void RuleBook::Sum(StringView field, NetworkUnits units) {
  if (const auto rule = Add<UndirectedSummationComparator>(field)) SetUpSummation(*rule, units);
}

void RuleBook::SumEachWay(StringView along, StringView against, NetworkUnits units) {
  if (const auto rule = Add<DirectedSummationComparator>(along, against)) SetUpSummation(*rule, units);
}

}  // namespace trellion::dissolve
