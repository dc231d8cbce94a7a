/*
 * Gives the summing comparators their settings and the state they keep between merges.
 * SummationBase lays these over a comparator base, and the two final classes differ in that base
 * and in their Merge. BindFields has to succeed before merging, as it sets the type by which Merge
 * tells texts from numbers.
 */
#pragma once

#include "src/dissolve/comparators/comparator_base.h"
#include "src/dissolve/comparators/summation.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace dissolve {

/// Adds the settings of a summation to a comparator base.
template <class Base>
class SummationBase : public Implements<Base, IComparatorDissolveTolerance> {
 public:
  using Implements<Base, IComparatorDissolveTolerance>::Implements;

  // The base goes first, because fields_ is read right after it. With a single field, front and
  // back are the same entry and the comparison of types holds by itself.
  HRESULT BindFields(const FieldDefs* fields) override {
    RETURN_IF_FAILED(Base::BindFields(fields));
    const FieldDef& first = (*fields)[this->fields_.front().index];
    type_ = first.type;
    // This relies on the order of the FieldType enumerators: whatever stands up to Text is
    // accepted, so a type inserted before Text would be accepted too.
    const bool can_be_summed = type_ <= FieldType::Text || type_ == FieldType::ObjectId;
    if (can_be_summed && type_ == (*fields)[this->fields_.back().index].type) return S_OK;
    return Failure(E_INVALIDARG, Concat(u"The costs in the field ", first.name, u" cannot be added up: they must be ",
                                        u"numbers, of the same type in both directions."));
  }

  // Below 1 even equal rates would be refused: at 0.9, a rate of 0.5 already exceeds 0.45.
  HRESULT put_RatioMultiplier(double ratio) override {
    return ratio < 1 ? E_INVALIDARG : Return(&rule_.ratio_multiplier, ratio);
  }
  HRESULT get_RatioMultiplier(double* ratio) override { return Return(ratio, rule_.ratio_multiplier); }
  HRESULT put_Value(const Variant& value) override { return Return(&rule_.marker, value); }
  HRESULT get_Value(Variant* value) override { return Return(value, rule_.marker.value_or(Variant())); }
  HRESULT put_Option(bool merge) override { return Return(&rule_.merge_marked, merge); }
  HRESULT get_Option(bool* merge) override { return Return(merge, rule_.merge_marked); }

  // Deviations gathered under the old tolerance mean nothing under the new one, so both sums start
  // again from zero. A tolerance equal to kByRatio selects the test by ratio.
  HRESULT put_Tolerance(double tolerance) override {
    if (tolerance < 0) return E_INVALIDARG;
    rule_.tolerance = tolerance;
    forward_deviation_ = backward_deviation_ = 0;
    return S_OK;
  }
  HRESULT get_Tolerance(double* tolerance) override { return Return(tolerance, rule_.tolerance); }

 protected:
  SummationRule rule_;
  FieldType type_ = FieldType::Double;
  // Carried from pair to pair, so that many small departures in one direction cannot add up
  // unnoticed. Each direction has its own sum.
  double forward_deviation_ = 0;
  double backward_deviation_ = 0;
};

}  // namespace dissolve

class UndirectedSummationComparator final
    : public dissolve::SummationBase<dissolve::ComparatorBase<IUndirectedSummationComparator>> {
 public:
  static constexpr ClassIdentity kClass{u"UndirectedSummationComparator", clsid::kUndirectedSummationComparator};
  explicit UndirectedSummationComparator(IUnknown* outer = nullptr) : SummationBase(outer, kClass) {}

 private:
  bool Merge(const dissolve::WalkedEdge& a, const dissolve::WalkedEdge& b) override;
};

// Needs a pair of fields of one type, and a merge succeeds only if both directions can be summed.
class DirectedSummationComparator final
    : public dissolve::SummationBase<dissolve::PairComparatorBase<IDirectedSummationComparator>> {
 public:
  static constexpr ClassIdentity kClass{u"DirectedSummationComparator", clsid::kDirectedSummationComparator};
  explicit DirectedSummationComparator(IUnknown* outer = nullptr) : SummationBase(outer, kClass) {}

 private:
  bool Merge(const dissolve::WalkedEdge& a, const dissolve::WalkedEdge& b) override;
};

}  // namespace trellion
