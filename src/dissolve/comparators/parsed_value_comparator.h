/*
 * Holds the two value lists of a comparator that treats opposite texts on opposed edges as equal.
 * The lists are set through the interface before Merge consults them, and they are read by
 * position, so their order matters.
 */
#pragma once

#include "src/dissolve/comparators/comparator_base.h"
#include "trellion/class_ids.h"

namespace trellion {

class DirectedParsedValueComparator final : public dissolve::ComparatorBase<IDirectedParsedValueComparator> {
 public:
  static constexpr ClassIdentity kClass{u"DirectedParsedValueComparator", clsid::kDirectedParsedValueComparator};
  explicit DirectedParsedValueComparator(IUnknown* outer = nullptr) : ComparatorBase(outer, kClass) {}

  // A null list is refused, so a list once set can be replaced but not cleared. Until it is set,
  // no value is found in it.
  HRESULT putref_FirstValueList(IStringArray* list) override { return list ? Return(&first_, list) : E_INVALIDARG; }
  HRESULT get_FirstValueList(ComPtr<IStringArray>* list) override { return Return(list, first_); }
  HRESULT putref_SecondValueList(IStringArray* list) override { return list ? Return(&second_, list) : E_INVALIDARG; }
  HRESULT get_SecondValueList(ComPtr<IStringArray>* list) override { return Return(list, second_); }

 private:
  bool Merge(const dissolve::WalkedEdge& a, const dissolve::WalkedEdge& b) override;

  ComPtr<IStringArray> first_;
  ComPtr<IStringArray> second_;
};

}  // namespace trellion
