#include "platform/bstring.h"

#include <cstring>

namespace trellion {
namespace {

constexpr std::size_t kPrefixCharacters = sizeof(std::uint32_t) / sizeof(char16_t);

}  // namespace

BSTR SysAllocString(StringView text) {
  auto* block = new char16_t[kPrefixCharacters + text.size() + 1]();
  const auto bytes = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
  std::memcpy(block, &bytes, sizeof bytes);
  text.copy(block + kPrefixCharacters, text.size());
  return block + kPrefixCharacters;
}

void SysFreeString(BSTR text) {
  if (text) delete[](text - kPrefixCharacters);
}

std::uint32_t SysStringLen(const char16_t* text) {
  std::uint32_t bytes = 0;
  if (text) std::memcpy(&bytes, text - kPrefixCharacters, sizeof bytes);
  return bytes / sizeof(char16_t);
}

}  // namespace trellion
