/*
 * Writes and reads numbers, dates and times in the user's locale or in English. The locale's name
 * comes from the environment, and its separators and patterns from a separately loaded ICU
 * library. English numbers, dates and times are written without that library, while reading a date
 * needs it unless the text is in ISO form. If it cannot be loaded, numbers fall back to English
 * separators, and locale-specific dates come out empty or unread.
 */
#include "platform/locale.h"

#include <algorithm>
#include <memory>

#include "platform/activation.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/locale_library.h"

namespace trellion {
namespace {

constexpr StringView kEnglish = u"en_US";
constexpr StringView kDateFields = u"yMd";
// In ICU's field letters "j" asks for the hour in the locale's preferred 12-hour or 24-hour form,
// which a fixed "h" or "H" would not.
constexpr StringView kTimeFields = u"jms";
constexpr StringView kShortTimeFields = u"jm";

std::string IcuLocale(Locale locale) { return ToUtf8(LocaleName(locale)); }

struct Separators {
  char16_t decimal = u'.';
  char16_t group = u',';
};

Separators SeparatorsOf(Locale locale) {
  if (LocaleName(locale) == kEnglish) return {};
  Separators separators;
  const LocaleLibrary* const library = LoadLocaleLibrary();
  // Returns fresh defaults rather than `separators`, so a failed call cannot leave a mixture of
  // two locales.
  if (!library || !library->separators(IcuLocale(locale), &separators.decimal, &separators.group)) return {};
  return separators;
}

/// The time as ICU reads it to write it, in the years that it writes; US English is written without ICU, by the
/// patterns that it gives there, "M/d/y" and "h:mm:ss a", since loading it and finding a pattern take longer than a
/// short command's own work.
std::optional<SystemTime> AsWritten(const SystemTime& time) {
  const std::optional<Date> date = SystemTimeToVariantTime(time);
  return date ? CalendarTime(*date) : std::nullopt;
}

/// The locale's way to write the given fields.
String DatePattern(StringView fields, Locale locale) {
  const LocaleLibrary* const library = LoadLocaleLibrary();
  return library ? library->date_pattern(fields, IcuLocale(locale)) : String();
}

/// Works on clock values, in the Gregorian calendar throughout, as OLE dates do.
class DateFormat {
 public:
  DateFormat(StringView pattern, Locale locale)
      : library_(LoadLocaleLibrary()), pattern_(pattern), locale_(IcuLocale(locale)) {}

  String Write(const SystemTime& time) const {
    const std::optional<Date> date = SystemTimeToVariantTime(time);
    if (!date || !library_) return {};
    return library_->format_date(pattern_, locale_, ToUnixMilliseconds(*date));
  }

  std::optional<std::int64_t> Read(StringView text) const {
    return library_ ? library_->parse_date(pattern_, locale_, text) : std::nullopt;
  }

 private:
  const LocaleLibrary* library_;
  String pattern_;
  std::string locale_;
};

}  // namespace

const LocaleLibrary* LoadLocaleLibrary() {
  // Set up once for the whole process. A failure is remembered too, so later calls return null
  // without another attempt to load.
  static const LocaleLibrary* const library = [] {
    void* entry = nullptr;
    if (SUCCEEDED(FindExport(JoinPath(LibraryFolder(), kLocaleLibraryName), kLocaleLibraryExport, &entry)))
      return reinterpret_cast<const LocaleLibrary* (*)()>(entry)();
    // As when ICU lacks a locale's data: numbers and dates are read and written as in English and ISO 8601 alone.
    ClearErrorInfo();
    return static_cast<const LocaleLibrary*>(nullptr);
  }();
  return library;
}

String LocaleName(Locale locale) {
  if (locale == Locale::English) return String(kEnglish);
  // The first variable that is not empty decides, even when it is "C": LC_ALL=C gives English
  // whatever LANG says. "de_DE.UTF-8" is cut to "de_DE".
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const String setting = EnvironmentVariable(variable);
    if (setting.empty()) continue;
    const String name = setting.substr(0, setting.find_first_of(u".@"));
    return name == u"C" || name == u"POSIX" ? String(kEnglish) : name;
  }
  return String(kEnglish);
}

char16_t DecimalSeparator(Locale locale) { return SeparatorsOf(locale).decimal; }
char16_t ListSeparator(Locale locale) { return DecimalSeparator(locale) == u',' ? u';' : u','; }

String FormatNumber(double number, Locale locale, int digits) {
  // Formats twice: the inner call turns 15 digits into the pattern "%.15G", which the outer one
  // applies to the number. A pattern built at run time must go through FromTable.
  String text = Format(Pattern::FromTable(Format(u"%%.%dG", digits)), number);
  std::replace(text.begin(), text.end(), u'.', DecimalSeparator(locale));
  return text;
}

std::optional<double> ParseNumber(StringView text, Locale locale) {
  const Separators separators = SeparatorsOf(locale);
  String plain;
  bool in_fraction = false;
  for (const char16_t c : Trim(text)) {
    // Groups are skipped only between the first character kept and the decimal separator. Where
    // "." groups and "," is decimal, "1.234,5" becomes "1234.5".
    if (c == separators.group && !in_fraction && !plain.empty()) continue;
    // ParseDouble gets "." as its decimal point, so a "." that means something else here must not
    // reach it. Where "," is decimal and "." does not group, "1.5" is refused.
    if (c == u'.' && c != separators.decimal) return std::nullopt;
    in_fraction |= c == separators.decimal;
    plain += c == separators.decimal ? u'.' : c;
  }
  return ParseDouble(plain);
}

String FormatShortDate(const SystemTime& time, Locale locale) {
  if (LocaleName(locale) != kEnglish) return DateFormat(DatePattern(kDateFields, locale), locale).Write(time);
  const std::optional<SystemTime> exact = AsWritten(time);
  return exact ? Format(u"%d/%d/%d", exact->month, exact->day, exact->year) : String();
}

String FormatTime(const SystemTime& time, Locale locale) {
  if (LocaleName(locale) != kEnglish) return DateFormat(DatePattern(kTimeFields, locale), locale).Write(time);
  const std::optional<SystemTime> exact = AsWritten(time);
  if (!exact) return {};
  // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 1.
  const int hour = exact->hour % 12 == 0 ? 12 : exact->hour % 12;
  return Format(u"%d:%02d:%02d %s", hour, exact->minute, exact->second, exact->hour < 12 ? u"AM" : u"PM");
}

std::optional<Date> ParseDate(StringView text, Locale locale) {
  text = Trim(text);
  if (text.find_first_of(u"0123456789") == StringView::npos) return std::nullopt;
  // Tried before the patterns are fetched, so ISO text neither loads ICU nor depends on the
  // locale.
  if (const std::optional<Date> date = ParseIsoDate(text)) return date;

  const String day = DatePattern(kDateFields, locale);
  // The two fixed patterns accept 24-hour times in locales whose own pattern uses AM and PM.
  const String times[] = {DatePattern(kTimeFields, locale), DatePattern(kShortTimeFields, locale), u"H:mm:ss", u"H:mm"};
  // ICU can read days that an OLE date cannot hold; those give null.
  const auto checked = [](Date date) { return VariantTimeToSystemTime(date) ? std::optional(date) : std::nullopt; };
  if (const auto read = DateFormat(day, locale).Read(text)) return checked(FromUnixMilliseconds(*read));
  for (const String& time : times) {
    if (const auto read = DateFormat(Concat(day, u" ", time), locale).Read(text))
      return checked(FromUnixMilliseconds(*read));
    // A time alone is read as milliseconds from the start of 1970, so it is moved to the zero
    // date: "13:30" is 48,600,000 ms, added to that day's own count.
    if (const auto read = DateFormat(time, locale).Read(text))
      return FromUnixMilliseconds(ToUnixMilliseconds(Date{}) + *read);
  }
  return std::nullopt;
}

}  // namespace trellion
