#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/text.h"

// The texts of a table that is made as the program is compiled, laid out one after another in the table itself, whose
// rows name each by its place. Each address in a program's data is one that the loader writes as it loads the program
// or library, into a copy of the page that holds it, which the process then keeps for its own; a table that holds no
// address stays in the read-only data that the process shares with the file, and a command reads only the pages of the
// tables that it uses.
namespace trellion::packed_texts {

/// Where a text lies among a table's characters. A NUL follows each, for a text that is read up to one.
struct Place {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

/// Counts what `Characters` takes for the same texts.
struct Counter {
  std::size_t size = 0;

  constexpr Place Add(StringView text) {
    size += text.size() + 1;
    return {};
  }
};

template <std::size_t kSize>
struct Characters {
  std::array<char16_t, kSize> units{};
  std::size_t used = 0;

  constexpr Place Add(StringView text) {
    const Place place{static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(text.size())};
    for (const char16_t unit : text) units[used++] = unit;
    units[used++] = u'\0';
    return place;
  }
};

inline StringView TextAt(const char16_t* characters, Place place) { return {characters + place.at, place.size}; }

}  // namespace trellion::packed_texts
