#include "platform/date.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "platform/format.h"
#include "platform/locale_library.h"

namespace trellion {
namespace {

namespace chrono = std::chrono;

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
constexpr std::int64_t kUnixEpochDay = 25'569;
constexpr double kBeforeFirstDay = -693'594;  ///< 31 December of the year 0.
constexpr double kBeforeYear100 = -657'435;
constexpr double kAfterLastDay = 2'958'466;
constexpr int kFirstVariantYear = 100;

/// Reads the fields of an ISO 8601 text from left to right.
class Fields {
 public:
  explicit Fields(StringView text) : rest_(text) {}

  bool Done() const { return rest_.empty(); }

  bool Skip(StringView one_of) {
    if (Done() || one_of.find(rest_.front()) == StringView::npos) return false;
    rest_.remove_prefix(1);
    return true;
  }

  bool Number(std::size_t fewest, std::size_t most, int* number) {
    const StringView digits = Digits(most);
    *number = static_cast<int>(ParseInteger(digits).value_or(0));
    return digits.size() >= fewest;
  }

  StringView Digits(std::size_t most) {
    const StringView digits = rest_.substr(0, std::min(most, rest_.find_first_not_of(u"0123456789")));
    rest_.remove_prefix(digits.size());
    return digits;
  }

 private:
  StringView rest_;
};

bool ReadDay(Fields& fields, SystemTime* time) {
  return fields.Number(4, 4, &time->year) && fields.Skip(u"-/") && fields.Number(1, 2, &time->month) &&
         fields.Skip(u"-/") && fields.Number(1, 2, &time->day);
}

/// An offset of "+01", "+0100" or "+01:00", or "Z", where one follows.
bool ReadOffset(Fields& fields, std::optional<int>* offset) {
  if (fields.Skip(u"Z")) {
    *offset = 0;
    return true;
  }
  const bool ahead = fields.Skip(u"+");
  if (!ahead && !fields.Skip(u"-")) return true;
  const StringView digits = fields.Digits(4);
  if (digits.size() < 2) return false;
  int hours = static_cast<int>(ParseInteger(digits).value_or(0));
  int minutes = 0;
  if (digits.size() > 2) {
    minutes = hours % 100;
    hours /= 100;
  }
  if (fields.Skip(u":") && !fields.Number(2, 2, &minutes)) return false;
  *offset = (ahead ? 1 : -1) * (hours * 60 + minutes);
  return true;
}

bool ReadTime(Fields& fields, IsoFields* read) {
  SystemTime* const time = &read->time;
  if (!fields.Number(1, 2, &time->hour) || !fields.Skip(u":") || !fields.Number(2, 2, &time->minute)) return false;
  if (fields.Skip(u":") && !fields.Number(2, 2, &time->second)) return false;
  if (fields.Skip(u".")) {
    const String digits = Concat(fields.Digits(StringView::npos), u"000");
    time->millisecond = static_cast<int>(ParseInteger(StringView(digits).substr(0, 3)).value_or(0));
    const StringView finer = StringView(digits).substr(3);
    read->finer_than_millisecond = finer.find_first_not_of(u'0') != StringView::npos;
    read->nearer_next_millisecond = !finer.empty() && finer.front() >= u'5';
  }
  return ReadOffset(fields, &read->offset);
}

/// Milliseconds that `zone` is ahead of UTC at an instant, or at a reading of its own clock.
std::optional<std::int64_t> ZoneOffset(Date date, StringView zone, bool is_local) {
  const LocaleLibrary* const library = LoadLocaleLibrary();
  return library ? library->zone_offset(ToUnixMilliseconds(date), zone, is_local) : std::nullopt;
}

std::atomic<Clock*> replaced_clock;

}  // namespace

std::int64_t ToUnixMilliseconds(Date date) {
  // Before the epoch the day counts backwards but the time of day still counts forwards.
  const double days = std::isnan(date.days) ? 0 : std::clamp(date.days, kBeforeFirstDay, kAfterLastDay);
  const double day = std::trunc(days);
  return (static_cast<std::int64_t>(day) - kUnixEpochDay) * kMillisecondsPerDay +
         std::llround(std::abs(days - day) * kMillisecondsPerDay);
}

Date FromUnixMilliseconds(std::int64_t milliseconds) {
  const std::int64_t time = (milliseconds % kMillisecondsPerDay + kMillisecondsPerDay) % kMillisecondsPerDay;
  const std::int64_t day = milliseconds / kMillisecondsPerDay - (milliseconds < 0 && time != 0) + kUnixEpochDay;
  const double fraction = static_cast<double>(time) / kMillisecondsPerDay;
  return {static_cast<double>(day) + (day < 0 ? -fraction : fraction)};
}

std::optional<SystemTime> VariantTimeToSystemTime(Date date) {
  if (!(date.days > kBeforeYear100)) return std::nullopt;
  return CalendarTime(date);
}

std::optional<Date> SystemTimeToVariantTime(const SystemTime& time) {
  if (time.year < kFirstVariantYear) return std::nullopt;
  return CalendarDate(time);
}

std::optional<SystemTime> CalendarTime(Date date) {
  if (!(date.days > kBeforeFirstDay && date.days < kAfterLastDay)) return std::nullopt;
  const chrono::sys_time<chrono::milliseconds> instant{chrono::milliseconds(ToUnixMilliseconds(date))};
  const auto midnight = chrono::floor<chrono::days>(instant);
  const chrono::year_month_day day(midnight);
  const chrono::hh_mm_ss time(instant - midnight);
  return SystemTime{static_cast<int>(day.year()),
                    static_cast<int>(static_cast<unsigned>(day.month())),
                    static_cast<int>(static_cast<unsigned>(day.day())),
                    static_cast<int>(time.hours().count()),
                    static_cast<int>(time.minutes().count()),
                    static_cast<int>(time.seconds().count()),
                    static_cast<int>(time.subseconds().count()),
                    static_cast<int>(chrono::weekday(midnight).c_encoding())};
}

std::optional<Date> CalendarDate(const SystemTime& time) {
  const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
  if (!within(time.year, 1, 9999) || !within(time.month, 1, 12) || !within(time.day, 1, 31) ||
      !within(time.hour, 0, 23) || !within(time.minute, 0, 59) || !within(time.second, 0, 59) ||
      !within(time.millisecond, 0, 999))
    return std::nullopt;
  const chrono::year_month_day day = chrono::year(time.year) / time.month / time.day;
  if (!day.ok()) return std::nullopt;
  const auto instant = chrono::sys_days(day) + chrono::hours(time.hour) + chrono::minutes(time.minute) +
                       chrono::seconds(time.second) + chrono::milliseconds(time.millisecond);
  return FromUnixMilliseconds(instant.time_since_epoch().count());
}

String ToIsoText(Date date) {
  const std::optional<SystemTime> time = CalendarTime(date);
  if (!time) return {};
  const String text = Format(u"%04d-%02d-%02dT%02d:%02d:%02d", time->year, time->month, time->day, time->hour,
                             time->minute, time->second);
  return time->millisecond == 0 ? text : text + Format(u".%03d", time->millisecond);
}

std::optional<IsoFields> ReadIsoFields(StringView text) {
  IsoFields read;
  Fields fields(Trim(text));
  read.has_day = ReadDay(fields, &read.time);
  if (read.has_day) {
    if (fields.Skip(u"T ") && !ReadTime(fields, &read)) return std::nullopt;
  } else {
    read.time = {};
    fields = Fields(Trim(text));
    if (!ReadTime(fields, &read)) return std::nullopt;
  }
  return fields.Done() ? std::optional(read) : std::nullopt;
}

std::optional<Date> NearestMillisecond(const IsoFields& read) {
  const std::optional<Date> cut = CalendarDate(read.time);
  if (!cut || !read.nearer_next_millisecond) return cut;
  const Date next = FromUnixMilliseconds(ToUnixMilliseconds(*cut) + 1);
  return CalendarTime(next) ? next : cut;
}

std::optional<Date> ParseIsoDate(StringView text) {
  const std::optional<IsoFields> read = ReadIsoFields(text);
  return read ? CalendarDate(read->time) : std::nullopt;
}

std::optional<Date> UtcToLocal(Date utc, StringView zone) {
  const std::optional<std::int64_t> offset = ZoneOffset(utc, zone, false);
  return offset ? std::optional(FromUnixMilliseconds(ToUnixMilliseconds(utc) + *offset)) : std::nullopt;
}

std::optional<Date> LocalToUtc(Date local, StringView zone) {
  const std::optional<std::int64_t> offset = ZoneOffset(local, zone, true);
  return offset ? std::optional(FromUnixMilliseconds(ToUnixMilliseconds(local) - *offset)) : std::nullopt;
}

Clock* ReplaceClock(Clock* clock) { return replaced_clock.exchange(clock); }

Date UtcNow() {
  if (Clock* clock = replaced_clock) return clock->UtcNow();
  return FromUnixMilliseconds(
      chrono::floor<chrono::milliseconds>(chrono::system_clock::now().time_since_epoch()).count());
}

Date LocalNow() {
  const Date now = UtcNow();
  return UtcToLocal(now, {}).value_or(now);
}

void Sleep(chrono::milliseconds duration) {
  if (Clock* clock = replaced_clock) return clock->Sleep(duration);
  std::this_thread::sleep_for(duration);
}

}  // namespace trellion
