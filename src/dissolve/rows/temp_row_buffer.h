#pragma once

#include <vector>

#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/dissolve.h"

namespace trellion {

/// A row without a table. It keeps values as they are given, whatever the types of their fields.
class TempRowBuffer final : public Implements<Unknown, ITempRowBuffer, IRowBuffer> {
 public:
  static constexpr ClassIdentity kClass{u"TempRowBuffer", clsid::kTempRowBuffer};
  explicit TempRowBuffer(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT InitializeFields(const FieldDefs* fields) override;

  const FieldDefs& Fields() const override { return fields_; }
  const Variant& Value(std::int32_t index) const override;
  HRESULT SetValue(std::int32_t index, Variant value) override;

 private:
  bool Has(std::int32_t index) const { return index >= 0 && index < std::ssize(values_); }

  FieldDefs fields_;
  std::vector<Variant> values_;
};

}  // namespace trellion
