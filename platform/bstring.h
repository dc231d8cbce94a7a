#pragma once

#include <utility>

#include "platform/text.h"

namespace trellion {

/// Automation text: terminated, with its length stored in front. Unlike a `String` it can be null.
using BSTR = char16_t*;

BSTR SysAllocString(StringView text);
void SysFreeString(BSTR text);
std::uint32_t SysStringLen(const char16_t* text);

/// Owns a BSTR. For the few places where a null text differs from an empty one.
class BString {
 public:
  BString() = default;
  BString(StringView text) : text_(SysAllocString(text)) {}
  BString(const BString& other) : text_(other.IsNull() ? nullptr : SysAllocString(other.View())) {}
  BString(BString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  ~BString() { SysFreeString(text_); }

  BString& operator=(BString other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }

  bool IsNull() const { return text_ == nullptr; }
  StringView View() const { return text_ ? StringView(text_, SysStringLen(text_)) : StringView(); }

 private:
  BSTR text_ = nullptr;
};

}  // namespace trellion
