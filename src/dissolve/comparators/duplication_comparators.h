/*
 * Decides whether two neighbouring edges may merge by testing their field values for equality. The
 * base class turns each edge's values to suit the walk and then calls Merge, which also stores the
 * dissolved values when it agrees.
 */
#pragma once

#include "src/dissolve/comparators/comparator_base.h"
#include "trellion/class_ids.h"

namespace trellion {

// With a single field, forward and backward are the same value, so the direction of either edge
// makes no difference.
class UndirectedDuplicationComparator final : public dissolve::ComparatorBase<IUndirectedDuplicationComparator> {
 public:
  static constexpr ClassIdentity kClass{u"UndirectedDuplicationComparator", clsid::kUndirectedDuplicationComparator};
  explicit UndirectedDuplicationComparator(IUnknown* outer = nullptr) : ComparatorBase(outer, kClass) {}

 private:
  bool Merge(const dissolve::WalkedEdge& a, const dissolve::WalkedEdge& b) override { return MergeEqual(a, b); }
};

// Values are matched by direction of travel. Fields 30 and 50 walked along match fields 50 and 30
// walked against, and the result is 30 and 50.
class DirectedDuplicationComparator final : public dissolve::PairComparatorBase<IDirectedDuplicationComparator> {
 public:
  static constexpr ClassIdentity kClass{u"DirectedDuplicationComparator", clsid::kDirectedDuplicationComparator};
  explicit DirectedDuplicationComparator(IUnknown* outer = nullptr) : PairComparatorBase(outer, kClass) {}

  HRESULT get_FieldName(String* name) override { return name ? PairComparatorBase::get_FieldName(name) : E_INVALIDARG; }
  HRESULT get_SecondFieldName(String* name) override {
    return name ? PairComparatorBase::get_SecondFieldName(name) : E_INVALIDARG;
  }

 private:
  bool Merge(const dissolve::WalkedEdge& a, const dissolve::WalkedEdge& b) override { return MergeEqual(a, b); }
};

class DirectedEndpointDuplicationComparator final
    : public dissolve::PairComparatorBase<IDirectedEndpointDuplicationComparator> {
 public:
  static constexpr ClassIdentity kClass{u"DirectedEndpointDuplicationComparator",
                                        clsid::kDirectedEndpointDuplicationComparator};
  explicit DirectedEndpointDuplicationComparator(IUnknown* outer = nullptr) : PairComparatorBase(outer, kClass) {}

 private:
  bool Merge(const dissolve::WalkedEdge& a, const dissolve::WalkedEdge& b) override {
    // Only the values where the edges touch must agree. With both walked along, 1 to 2 followed by
    // 2 to 5 merges into 1 and 5.
    return a.backward == b.forward && Accept(a.forward, b.backward);
  }
};

}  // namespace trellion
