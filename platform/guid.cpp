#include "platform/guid.h"

#include <bit>
#include <random>

#include "platform/format.h"

namespace trellion {

String ToString(const Guid& guid) {
  const auto& bytes = guid.data4;
  return Format(u"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2, guid.data3, bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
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
