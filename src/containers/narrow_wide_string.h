#pragma once

#include "platform/text.h"

namespace trellion {

/// Hands on a caller's text, given in either width, as a wide one. The caller's text must outlive the holder.
class NarrowWideString {
 public:
  NarrowWideString(const char* narrow) : narrow_(narrow) {}
  NarrowWideString(const char16_t* wide) : wide_(wide) {}

  /// Null for a null text. A narrow text is converted on first use.
  const char16_t* GetWide() {
    if (!narrow_) return wide_;
    if (!converted_) converted_ = FromUtf8(narrow_);
    return converted_->c_str();
  }

 private:
  const char* narrow_ = nullptr;
  const char16_t* wide_ = nullptr;
  std::optional<String> converted_;
};

}  // namespace trellion
