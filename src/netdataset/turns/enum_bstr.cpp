/*
 * Hands out copies of the stored texts one by one, and S_FALSE with a null item after the last.
 */
#include "src/netdataset/turns/enum_bstr.h"

namespace trellion {

HRESULT EnumBSTR::Next(BSTR* item) {
  RETURN_IF_FAILED(Return(item, nullptr));
  if (position_ >= texts_.Count()) return S_FALSE;
  // The length is passed along, so a text with embedded null characters is copied whole.
  const BSTR text = texts_[static_cast<std::size_t>(position_++)];
  return Return(item, SysAllocString({text, SysStringLen(text)}));
}

void EnumBSTR::Clear() {
  for (const BSTR text : texts_) SysFreeString(text);
  texts_.Truncate(0);
}

HRESULT EnumBSTR::Fill(std::span<const StringView> texts) {
  Clear();
  if (!texts_.Reserve(static_cast<std::int32_t>(texts.size()))) return E_OUTOFMEMORY;
  for (const StringView text : texts) texts_.Add(SysAllocString(text));
  return S_OK;
}

}  // namespace trellion
