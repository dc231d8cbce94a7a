#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>

#include "src/module/unknown.h"
#include "trellion/dissolve_comparators.h"

namespace trellion::dissolve {

/// An edge's values as the walk down its chain meets them. With one field, both are that field's.
struct WalkedEdge {
  const Variant& forward;   ///< For travel along the chain, or at the end where the walk enters.
  const Variant& backward;  ///< For travel against the chain, or at the end where the walk leaves.
  bool along;
  double length;
};

/// Names, binds and reads the fields of a comparator, and leaves it only the decision.
template <class Interface>
class ComparatorBase : public Implements<Unknown, Interface> {
 public:
  using Implements<Unknown, Interface>::Implements;

  HRESULT put_FieldName(StringView name) override { return Return(&fields_.front().name, name); }
  HRESULT get_FieldName(String* name) override { return Return(name, fields_.front().name); }
  HRESULT get_FieldCount(std::int32_t* count) override { return Return(count, kFieldCount); }

  HRESULT get_FieldIndex(std::int32_t field, std::int32_t* index) override {
    return Owns(field) ? Return(index, fields_[static_cast<std::size_t>(field)].index) : E_INVALIDARG;
  }

  HRESULT get_DissolvedValue(std::int32_t field, Variant* value) override {
    return Owns(field) ? Return(value, fields_[static_cast<std::size_t>(field)].dissolved) : E_INVALIDARG;
  }

  HRESULT BindFields(const FieldDefs* fields) override {
    if (!fields) return E_POINTER;
    for (Field& field : fields_) field.index = fields->Find(field.name);
    return AreIn(*fields) ? S_OK : E_INVALIDARG;
  }

  HRESULT Compare(const IRowBuffer* row_a, const IRowBuffer* row_b, bool along_a, bool along_b, double length_a,
                  double length_b, bool* can_dissolve) override {
    if (!row_a || !row_b) return E_INVALIDARG;
    if (!can_dissolve) return E_POINTER;
    if (!AreIn(row_a->Fields()) || !AreIn(row_b->Fields())) return E_INVALIDARG;

    *can_dissolve = Merge(Walk(*row_a, along_a, length_a), Walk(*row_b, along_b, length_b));
    if (!*can_dissolve) Accept({}, {});
    return S_OK;
  }

 protected:
  static constexpr std::int32_t kFieldCount = std::derived_from<Interface, FieldPairComparatorSettings> ? 2 : 1;

  struct Field {
    String name;
    std::int32_t index = kNoField;
    Variant dissolved;
  };

  /// Whether the edges may merge. If so, it has set the dissolved values.
  virtual bool Merge(const WalkedEdge& a, const WalkedEdge& b) = 0;

  /// Sets the dissolved values, and answers true.
  bool Accept(const Variant& first, const Variant& second = {}) {
    fields_.back().dissolved = second;
    fields_.front().dissolved = first;
    return true;
  }

  bool MergeEqual(const WalkedEdge& a, const WalkedEdge& b) {
    return a.forward == b.forward && a.backward == b.backward && Accept(a.forward, a.backward);
  }

  std::array<Field, kFieldCount> fields_;

 private:
  static bool Owns(std::int32_t field) { return field >= 0 && field < kFieldCount; }

  bool AreIn(const FieldDefs& fields) const {
    return std::ranges::all_of(fields_, [&](const Field& own) { return own.index >= 0 && own.index < fields.Count(); });
  }

  WalkedEdge Walk(const IRowBuffer& row, bool along, double length) const {
    const Variant& first = row.Value(fields_.front().index);
    const Variant& second = row.Value(fields_.back().index);
    return {along ? first : second, along ? second : first, along, length};
  }
};

template <class Interface>
class PairComparatorBase : public ComparatorBase<Interface> {
 public:
  using ComparatorBase<Interface>::ComparatorBase;

  HRESULT put_SecondFieldName(StringView name) override { return Return(&this->fields_.back().name, name); }
  HRESULT get_SecondFieldName(String* name) override { return Return(name, this->fields_.back().name); }
};

}  // namespace trellion::dissolve
