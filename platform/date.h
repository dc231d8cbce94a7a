#pragma once

#include <chrono>
#include <cmath>
#include <compare>
#include <optional>

#include "platform/text.h"

namespace trellion {

/// An OLE date: days since 30 December 1899, the time of day being the fraction. Before that day the whole days count
/// backwards while the time of day still counts forwards (-1.25 is 29 December 1899 at 06:00), so time is not `days`
/// itself: compare dates, and add time to them, with the functions below.
struct Date {
  double days = 0;

  friend bool operator==(const Date& a, const Date& b) { return a <=> b == 0; }
  friend std::partial_ordering operator<=>(const Date& a, const Date& b);
};

inline constexpr double kMinutesPerDay = 24 * 60;

/// Days since 30 December 1899 on a line that runs forwards throughout: -0.75 for 29 December 1899 at 06:00.
inline double ElapsedDays(Date date) { return date.days >= 0 ? date.days : 2 * std::trunc(date.days) - date.days; }
inline Date FromElapsedDays(double days) { return {days >= 0 ? days : 2 * std::floor(days) - days}; }

inline std::partial_ordering operator<=>(const Date& a, const Date& b) { return ElapsedDays(a) <=> ElapsedDays(b); }

inline Date AddDays(Date date, double days) { return FromElapsedDays(ElapsedDays(date) + days); }
inline Date AddMinutes(Date date, double minutes) { return AddDays(date, minutes / kMinutesPerDay); }
inline double MinutesBetween(Date from, Date to) { return (ElapsedDays(to) - ElapsedDays(from)) * kMinutesPerDay; }
/// Midnight at the start of the date's day.
inline Date StartOfDay(Date date) { return {std::trunc(date.days)}; }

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

/// What a text that `ParseIsoDate` reads writes, before the calendar is asked whether the day or the time exists.
struct IsoFields {
  SystemTime time;
  bool has_day = false;
  /// Minutes ahead of UTC, where the text ends in an offset or in "Z".
  std::optional<int> offset;
  /// Whether the seconds are given to a fraction of a millisecond, as in 00.1234, which `time` cuts off.
  bool finer_than_millisecond = false;
  /// Whether what `time` cuts off is half a millisecond or more.
  bool nearer_next_millisecond = false;
};
std::optional<IsoFields> ReadIsoFields(StringView text);
/// The date and time that `read` gives, to the nearest millisecond, which may be in the next second, minute or day;
/// nothing where the calendar has not the day or the time. The end of the year 9999 is kept to its last millisecond.
std::optional<Date> NearestMillisecond(const IsoFields& read);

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
