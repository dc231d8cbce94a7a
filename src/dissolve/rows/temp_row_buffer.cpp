/*
 * Implements a row buffer that belongs to no table. InitializeFields has to come first, since
 * until then there is no slot that SetValue could fill.
 */
#include "src/dissolve/rows/temp_row_buffer.h"

#include <utility>

namespace trellion {

HRESULT TempRowBuffer::InitializeFields(const FieldDefs* fields) {
  if (!fields) return E_INVALIDARG;
  fields_ = *fields;
  values_.resize(values_.size() + static_cast<std::size_t>(fields->Count()));
  return S_OK;
}

const Variant& TempRowBuffer::Value(std::int32_t index) const {
  // Static because a reference is returned: an index out of range gives this empty value, which
  // outlives the call.
  static const Variant kEmpty{};
  return Has(index) ? values_[static_cast<std::size_t>(index)] : kEmpty;
}

HRESULT TempRowBuffer::SetValue(std::int32_t index, Variant value) {
  return Has(index) ? Return(&values_[static_cast<std::size_t>(index)], std::move(value)) : E_INVALIDARG;
}

}  // namespace trellion
