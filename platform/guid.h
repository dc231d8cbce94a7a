/*
 * Holds a 128-bit identifier as a comparable value and reads it from text. One parser serves both
 * run-time text, where bad input gives null, and the literal operator, where it stops compilation.
 */
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trellion {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend constexpr auto operator<=>(const Guid&, const Guid&) = default;
};

inline constexpr Guid kNullGuid{};

/// Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces.
template <class Char>
constexpr std::optional<Guid> ParseGuid(std::basic_string_view<Char> text) {
  // Braces count only as a pair; a single one leaves 37 characters, which the next test refuses.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;

  std::uint64_t halves[2] = {};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return std::nullopt;
      continue;
    }
    const int lower = c | 0x20;
    const int digit = c >= '0' && c <= '9' ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    // The groups before position 18 hold 8 + 4 + 4 digits and those after it 4 + 12, so each half
    // fills exactly 64 bits.
    halves[i > 18] = halves[i > 18] << 4 | static_cast<unsigned>(digit);
  }
  Guid guid{static_cast<std::uint32_t>(halves[0] >> 32), static_cast<std::uint16_t>(halves[0] >> 16),
            static_cast<std::uint16_t>(halves[0])};
  // Highest byte first, so data4 keeps the order of the text: "0405-060708090A0B" gives data4[0] =
  // 4.
  for (std::size_t i = 0; i < 8; ++i) guid.data4[i] = static_cast<std::uint8_t>(halves[1] >> (56 - 8 * i));
  return guid;
}

consteval Guid operator""_guid(const char* text, std::size_t size) {
  return ParseGuid(std::string_view(text, size)).value();
}

/// Upper-case hexadecimal, in braces.
std::u16string ToString(const Guid& guid);

/// A random identifier.
Guid NewGuid();

}  // namespace trellion
