#pragma once

#include "platform/date.h"

namespace trellion {

enum class Locale : std::uint32_t {
  UserDefault = 1024,  ///< From LC_ALL, LC_MESSAGES or LANG; English where they name none.
  English = 1033,
};

/// Such as "en_US".
String LocaleName(Locale locale);
char16_t DecimalSeparator(Locale locale);
/// ";" where the decimal separator is a comma, otherwise ",".
char16_t ListSeparator(Locale locale);

/// At most `digits` significant digits, without grouping.
String FormatNumber(double number, Locale locale, int digits = 15);
/// Group separators are allowed before the decimal separator.
std::optional<double> ParseNumber(StringView text, Locale locale);

String FormatShortDate(const SystemTime& time, Locale locale);
String FormatTime(const SystemTime& time, Locale locale);
/// ISO 8601, or the locale's short date, its time, or both.
std::optional<Date> ParseDate(StringView text, Locale locale);

}  // namespace trellion
