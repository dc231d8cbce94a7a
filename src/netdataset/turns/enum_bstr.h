#pragma once

#include <span>

#include "host/api/string_enumerator.h"
#include "src/containers/heap_array.h"
#include "src/module/unknown.h"

namespace trellion {

/// Enumerates its own copies of some texts. Neither `Fill` nor `Clear` moves its position.
class EnumBSTR final : public Implements<Unknown, IEnumBSTR> {
 public:
  static constexpr ClassIdentity kClass{u"EnumBSTR", kNullGuid};
  EnumBSTR() : Implements(nullptr, kClass) {}
  ~EnumBSTR() override { Clear(); }

  HRESULT Next(BSTR* item) override;
  HRESULT Reset() override { return Return(&position_, 0); }

  void Clear();
  HRESULT Fill(std::span<const StringView> texts);

 private:
  std::int32_t position_ = 0;
  HeapArray<BSTR> texts_;
};

}  // namespace trellion
