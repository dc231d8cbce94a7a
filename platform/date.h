#pragma once

#include <chrono>
#include <compare>
#include <optional>

#include "platform/text.h"

namespace trellion {

/// An OLE date: days since 30 December 1899, the time of day being the fraction.
struct Date {
  double days = 0;

  friend auto operator<=>(const Date&, const Date&) = default;
};

struct SystemTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int day_of_week = 0;  ///< 0 is Sunday. Not read when converting to a date.
};

/// Nothing outside the years 100 to 9999. Rounds to the millisecond.
std::optional<SystemTime> VariantTimeToSystemTime(Date date);
/// Nothing for a day or time that does not exist, or outside those years.
std::optional<Date> SystemTimeToVariantTime(const SystemTime& time);

/// The same for every year from 1 to 9999, which is what tables and files hold: 0001-01-01 often stands for no date.
std::optional<SystemTime> CalendarTime(Date date);
std::optional<Date> CalendarDate(const SystemTime& time);

/// "2030-01-07T08:30:00", with milliseconds when there are any; empty for a date outside the years 1 to 9999.
String ToIsoText(Date date);
/// A date, a date and time (after "T" or a blank), or a time alone. A zone suffix is accepted and the clock value kept.
/// The year has four digits, from 0001.
std::optional<Date> ParseIsoDate(StringView text);

std::int64_t ToUnixMilliseconds(Date date);
Date FromUnixMilliseconds(std::int64_t milliseconds);

/// `zone` is a name such as "Europe/Berlin"; empty means this machine's zone. Nothing for an unknown zone.
std::optional<Date> UtcToLocal(Date utc, StringView zone);
std::optional<Date> LocalToUtc(Date local, StringView zone);

/// Tells the time and waits. Tests put their own in its place.
struct Clock {
  virtual ~Clock() = default;
  virtual Date UtcNow() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

/// Returns the clock that it replaces; null stands for the system's.
Clock* ReplaceClock(Clock* clock);

Date UtcNow();
Date LocalNow();
void Sleep(std::chrono::milliseconds duration);

}  // namespace trellion
