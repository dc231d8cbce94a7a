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

/// Measures the steps of a run for the log. Readings are in seconds; 0 for a timing that is not running.
struct ITimerService : IUnknown {
  static constexpr Guid kIid = "CCB4375E-6C0D-408B-9CF1-C512F5512CC3"_guid;

  virtual std::int32_t StartTimer() = 0;
  /// The time that the current step has taken so far.
  virtual double GetElapsed(std::int32_t id) const = 0;
  /// The same, and begins the next step.
  virtual double Lap(std::int32_t id) = 0;
  virtual double StopTimer(std::int32_t id) = 0;
};

namespace clsid {
inline constexpr Guid kServerLogger = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A30"_guid;
inline constexpr Guid kTimerService = "43427EAC-5D96-4E19-9029-25DFD7D2D860"_guid;
}  // namespace clsid

}  // namespace trellion
