#pragma once

#include <cstdint>

#include "platform/com.h"

namespace trellion {

/// The server's log, which `trellion --verbose` shows.
struct IServerLogger : IUnknown {
  static constexpr Guid kIid = "5B0F6C1E-92A4-4D37-8E55-0C7A1D3B9F60"_guid;

  virtual void LogMessage(std::int32_t level, StringView method, std::int32_t code, double elapsed_seconds,
                          StringView text) = 0;
};

namespace clsid {
inline constexpr Guid kServerLogger = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A30"_guid;
}

}  // namespace trellion
