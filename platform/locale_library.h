#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the platform does through ICU's formats and time zones. Loading that part of ICU takes longer than a short
// command's own work, and a command in English that reads no dates from text and moves no clock times between zones
// needs none of it, as English dates are written without it, so it is a library of its own beside this one, loaded
// when it is first needed. Locales are named as "de_DE".
namespace trellion {

struct LocaleLibrary {
  /// The decimal and group separators; false for a locale that ICU does not know.
  bool (*separators)(const std::string& locale, char16_t* decimal, char16_t* group);
  /// The locale's way to write the given fields, as an ICU pattern; empty when there is none.
  std::u16string (*date_pattern)(std::u16string_view fields, const std::string& locale);
  /// A time, in milliseconds since 1970 on the Gregorian calendar throughout, written by the pattern; empty on failure.
  std::u16string (*format_date)(std::u16string_view pattern, const std::string& locale, std::int64_t milliseconds);
  /// The time that the whole text gives as the pattern reads it; null when it gives none.
  std::optional<std::int64_t> (*parse_date)(std::u16string_view pattern, const std::string& locale,
                                            std::u16string_view text);
  /// Milliseconds that a zone, the system's when empty, is ahead of UTC at an instant, or at a reading of its own
  /// clock; null for a zone that ICU does not know.
  std::optional<std::int64_t> (*zone_offset)(std::int64_t milliseconds, std::u16string_view zone, bool is_local);
};

inline constexpr std::u16string_view kLocaleLibraryName = u"libtrellion_locale.so";
inline constexpr const char* kLocaleLibraryExport = "TrellionLocaleLibrary";

/// Loads the library the first time; null when it cannot be loaded.
const LocaleLibrary* LoadLocaleLibrary();

}  // namespace trellion
