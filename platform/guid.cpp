#include "platform/guid.h"

#include <bit>
#include <random>

#include "platform/text.h"

namespace trellion {

// Written digit by digit: the host and the module register every class by its identifier as each command starts, and
// a general format took half of that.
String ToString(const Guid& guid) {
  String text(38, u'-');
  std::size_t at = 1;
  const auto put = [&](std::uint64_t value, int digits) {
    for (int digit = digits - 1; digit >= 0; --digit) text[at++] = u"0123456789ABCDEF"[(value >> (4 * digit)) & 0xF];
  };
  text.front() = u'{';
  put(guid.data1, 8);
  ++at;
  put(guid.data2, 4);
  ++at;
  put(guid.data3, 4);
  ++at;
  for (std::size_t byte = 0; byte < 8; ++byte) {
    if (byte == 2) ++at;
    put(guid.data4[byte], 2);
  }
  text.back() = u'}';
  return text;
}

Guid NewGuid() {
  std::random_device device;
  auto guid = std::bit_cast<Guid>(std::array<std::uint32_t, 4>{device(), device(), device(), device()});
  // The version and variant bits of a random identifier.
  guid.data3 = (guid.data3 & 0x0FFF) | 0x4000;
  guid.data4[0] = (guid.data4[0] & 0x3F) | 0x80;
  return guid;
}

}  // namespace trellion
