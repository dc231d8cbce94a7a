#pragma once

#include <cstdint>
#include <cstring>

namespace trellion {

/// Negative, zero or positive. Subtracting instead would misorder values that lie far apart.
template <class T>
constexpr int CompareThreeWays(const T& a, const T& b) {
  return (b < a) - (a < b);
}

/// The containers' default order: by the unsigned 32-bit word with which keys and records begin.
struct CompareFirstWords {
  int operator()(const auto& a, const auto& b) const { return CompareThreeWays(FirstWord(a), FirstWord(b)); }

  static std::uint32_t FirstWord(const auto& value) {
    std::uint32_t word = 0;
    static_assert(sizeof value >= sizeof word);
    std::memcpy(&word, &value, sizeof word);
    return word;
  }
};

}  // namespace trellion
