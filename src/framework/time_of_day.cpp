/*
 * Keeps a solver's time of day in step with the clock and reports it as a message. Refreshing
 * changes the settings in place, while reporting only reads them or works on a copy. The number of
 * days decides how much of the date is shown, and the source and UTC flag add marks around the
 * text.
 */
#include "src/framework/time_of_day.h"

#include <array>
#include <ctime>

#include "src/resources/framework_texts.h"

namespace trellion {
namespace {

/// A clock that is ahead by less than this many days leaves the time of day, and so the layer, as it is.
constexpr double kHalfMinute = 1.0 / 2880;
/// Days below the first stand for a time alone, and those below the second for a time on a weekday.
constexpr double kFirstWeekday = 1;
constexpr double kFirstCalendarDay = 8;

// 0.5 shows only a time, 3.5 shows Tuesday and noon, and 45000.25 shows the full date. A time from
// the clock leaves out the weekday for values below 8.
const char* FormatOf(const TimeSettings& time) {
  const double days = time.time_of_day.days;
  if (days >= kFirstCalendarDay) return "%A, %B %d, %Y %X";
  return days < kFirstWeekday || time.source == TimeOfDaySource::Clock ? "%X" : "%A, %X";
}

String TimeText(const TimeSettings& time) {
  const std::optional<SystemTime> parts = VariantTimeToSystemTime(time.time_of_day);
  // Negative days and values that do not convert show as a question mark.
  if (!parts || time.time_of_day.days < 0) return u"?";

  std::tm calendar{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  calendar.tm_year = parts->year - 1900;
  calendar.tm_mon = parts->month - 1;
  calendar.tm_mday = parts->day;
  calendar.tm_wday = parts->day_of_week;
  calendar.tm_hour = parts->hour;
  calendar.tm_min = parts->minute;
  calendar.tm_sec = parts->second;
  std::array<char, 256> buffer{};
  return std::strftime(buffer.data(), buffer.size(), FormatOf(time), &calendar) ? FromUtf8(buffer.data()) : u"?";
}

}  // namespace

void RefreshTimeOfDay(TimeSettings& time) {
  const bool follows_clock = time.source == TimeOfDaySource::Clock || time.source == TimeOfDaySource::MapView;
  if (time.usage == TimeOfDayUsage::NotUsed || !follows_clock) return;
  const Date now = time.is_utc ? UtcNow() : LocalNow();
  const double ahead = now.days - time.time_of_day.days;
  // A clock 20 seconds ahead changes nothing, one 30 seconds ahead does, and one that is behind
  // the stored time replaces it at once.
  if (now.days >= 0 && (ahead < 0 || ahead >= kHalfMinute)) time.time_of_day = now;
}

void ReportTimeOfDay(INetworkSolver& solver, IGPMessages& messages) {
  // This is a copy, so putting a route's start time in below does not alter the solver. The start
  // time counts only while the time of day is not used.
  TimeSettings time = solver.Settings().time;
  if (const RouteSettings* route = SettingsOf<RouteSettings>(solver);
      route && route->start_time && time.usage == TimeOfDayUsage::NotUsed) {
    time.time_of_day = *route->start_time;
    time.usage = TimeOfDayUsage::StartTime;
    time.source = TimeOfDaySource::Fixed;
  }
  ReportTimeOfDay(time, messages);
}

void ReportTimeOfDay(const TimeSettings& time, IGPMessages& messages) {
  if (time.usage == TimeOfDayUsage::NotUsed) return;
  String shown = TimeText(time);
  // The UTC mark is joined first so that it stays next to the time when a prefix is put in front.
  if (time.is_utc) shown += Format(u"(%s)", LoadText(text::kUtc));
  if (time.source == TimeOfDaySource::Clock) shown = FormatMessage(u"<%1> %2", LoadText(text::kCurrentTime), shown);
  if (time.source == TimeOfDaySource::MapView) shown = FormatMessage(u"<%1> %2", LoadText(text::kMapViewTime), shown);
  messages.AddInfo(time.usage == TimeOfDayUsage::StartTime ? message::kSolvingForStartTime
                   : time.usage == TimeOfDayUsage::EndTime ? message::kSolvingForEndTime
                                                           : message::kSolvingForTimeOfDay,
                   {shown});
}

}  // namespace trellion
