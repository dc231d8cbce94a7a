#pragma once

#include "host/api/network_units.h"
#include "platform/collections.h"

namespace trellion::dissolve {

/// Collects comparators. The first rule that names a field claims it, and a rule on a claimed field is dropped.
class RuleBook {
 public:
  /// `claimed` lasts longer than the book, and gains the fields of its rules.
  explicit RuleBook(StringArray& claimed) : claimed_(claimed) {}

  const ComPtr<IArray>& Rules() const { return rules_; }
  bool IsClaimed(StringView field) const { return ContainsIgnoringCase(claimed_, field); }
  StringArray Unclaimed(StringArray fields) const;

  // An empty name stands for no field, and gets no rule.
  void RequireEqual(StringView field);
  void RequireEqualEachWay(StringView along, StringView against);
  void RequireEqualAtJunction(StringView from_end, StringView to_end);
  void RequireSameOneway(StringView field);
  void Sum(StringView field, NetworkUnits units);
  void SumEachWay(StringView along, StringView against, NetworkUnits units);

 private:
  /// The new rule, or null when it was dropped.
  template <class Comparator, class... Names>
  ComPtr<Comparator> Add(Names... fields);

  StringArray& claimed_;
  ComPtr<IArray> rules_ = MakeArray();
};

}  // namespace trellion::dissolve
