/*
 * Answers locale questions through ICU: number separators, date patterns, dates to and from text,
 * and time zone offsets. Callers reach the functions through one constant table of pointers, whose
 * address the exported function at the end returns. Text from ICU has its special spaces turned
 * into plain ones on the way out. Each date call builds its own formatter, and failures come back
 * as false, an empty string or no value.
 */
#include <unicode/basictz.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>

#include "platform/locale_library.h"

namespace trellion {
namespace {

icu::UnicodeString IcuText(std::u16string_view text) { return {text.data(), static_cast<std::int32_t>(text.size())}; }

/// ICU writes several kinds of non-breaking space, which nobody types.
std::u16string PlainText(const icu::UnicodeString& text) {
  std::u16string plain(text.getBuffer(), static_cast<std::size_t>(text.length()));
  std::replace_if(
      plain.begin(), plain.end(), [](char16_t c) { return c == 0x00A0 || c == 0x202F; }, u' ');
  return plain;
}

bool Separators(const std::string& locale, char16_t* decimal, char16_t* group) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icu::Locale(locale.c_str()), status);
  if (U_FAILURE(status)) return false;
  *decimal = PlainText(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol))[0];
  *group = PlainText(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol))[0];
  return true;
}

// ICU arranges the requested fields in the locale's order, so `yMd` gives `M/d/y` for en_US and
// `d.M.y` for de. A generator that cannot be made gives an empty pattern.
std::u16string DatePattern(std::u16string_view fields, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
  return U_FAILURE(status) ? std::u16string() : PlainText(generator->getBestPattern(IcuText(fields), status));
}

/// Works on clock values, in the Gregorian calendar throughout, as OLE dates do.
class DateFormat {
 public:
  DateFormat(std::u16string_view pattern, const std::string& locale)
      : format_(IcuText(pattern), icu::Locale(locale.c_str()), status_) {
    auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status_);
    // Without this, ICU would switch to the Julian calendar for dates before October 1582.
    calendar->setGregorianChange(U_DATE_MIN, status_);
    // A strict calendar refuses 30 February, where a lenient one would roll it over into March.
    calendar->setLenient(false);
    format_.adoptCalendar(calendar.release());
  }

  std::u16string Write(std::int64_t milliseconds) const {
    icu::UnicodeString text;
    if (U_FAILURE(status_)) return {};
    return PlainText(format_.format(static_cast<UDate>(milliseconds), text));
  }

  std::optional<std::int64_t> Read(std::u16string_view text) const {
    if (U_FAILURE(status_)) return std::nullopt;
    icu::ParsePosition position;
    const UDate milliseconds = format_.parse(IcuText(text), position);
    // The whole text must be consumed: a date followed by other characters is refused.
    if (position.getIndex() != std::ssize(text)) return std::nullopt;
    return static_cast<std::int64_t>(milliseconds);
  }

 private:
  // Must stay declared before `format_`, whose constructor already writes to it.
  UErrorCode status_ = U_ZERO_ERROR;
  icu::SimpleDateFormat format_;
};

std::u16string FormatDate(std::u16string_view pattern, const std::string& locale, std::int64_t milliseconds) {
  return DateFormat(pattern, locale).Write(milliseconds);
}

std::optional<std::int64_t> ParseDate(std::u16string_view pattern, const std::string& locale,
                                      std::u16string_view text) {
  return DateFormat(pattern, locale).Read(text);
}

std::optional<std::int64_t> ZoneOffset(std::int64_t milliseconds, std::u16string_view zone, bool is_local) {
  const std::unique_ptr<icu::TimeZone> rules(zone.empty() ? icu::TimeZone::createDefault()
                                                          : icu::TimeZone::createTimeZone(IcuText(zone)));
  // ICU answers an unrecognised name with its unknown zone, not with null.
  if (!zone.empty() && *rules == icu::TimeZone::getUnknown()) return std::nullopt;
  std::int32_t standard = 0, daylight = 0;
  UErrorCode status = U_ZERO_ERROR;
  // With `is_local` the clock value is taken as local time in the zone, otherwise as UTC. Berlin
  // in July gives 3,600,000 twice, in sum 7,200,000 milliseconds.
  rules->getOffset(static_cast<UDate>(milliseconds), is_local, standard, daylight, status);
  if (U_FAILURE(status)) return std::nullopt;
  return standard + daylight;
}

constexpr LocaleLibrary kLibrary = {
    .separators = Separators,
    .date_pattern = DatePattern,
    .format_date = FormatDate,
    .parse_date = ParseDate,
    .zone_offset = ZoneOffset,
};

}  // namespace

extern "C" const LocaleLibrary* TrellionLocaleLibrary() { return &kLibrary; }

}  // namespace trellion
