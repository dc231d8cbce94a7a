#include "platform/locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr StringView kEnglish = u"en_US";
constexpr StringView kDateFields = u"yMd";
constexpr StringView kTimeFields = u"jms";
constexpr StringView kShortTimeFields = u"jm";

icu::Locale IcuLocale(Locale locale) { return icu::Locale(ToUtf8(LocaleName(locale)).c_str()); }
icu::UnicodeString IcuText(StringView text) { return {text.data(), static_cast<std::int32_t>(text.size())}; }

/// ICU writes several kinds of non-breaking space, which nobody types.
String PlainText(const icu::UnicodeString& text) {
  String plain(text.getBuffer(), static_cast<std::size_t>(text.length()));
  std::replace_if(
      plain.begin(), plain.end(), [](char16_t c) { return c == 0x00A0 || c == 0x202F; }, u' ');
  return plain;
}

struct Separators {
  char16_t decimal = u'.';
  char16_t group = u',';
};

Separators SeparatorsOf(Locale locale) {
  if (LocaleName(locale) == kEnglish) return {};
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(IcuLocale(locale), status);
  if (U_FAILURE(status)) return {};
  return {PlainText(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol))[0],
          PlainText(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol))[0]};
}

/// The locale's way to write the given fields.
String DatePattern(StringView fields, Locale locale) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(IcuLocale(locale), status));
  return U_FAILURE(status) ? String() : PlainText(generator->getBestPattern(IcuText(fields), status));
}

/// Works on clock values, in the Gregorian calendar throughout, as OLE dates do.
class DateFormat {
 public:
  DateFormat(StringView pattern, Locale locale) : format_(IcuText(pattern), IcuLocale(locale), status_) {
    auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status_);
    calendar->setGregorianChange(U_DATE_MIN, status_);
    calendar->setLenient(false);
    format_.adoptCalendar(calendar.release());
  }

  String Write(const SystemTime& time) const {
    const std::optional<Date> date = SystemTimeToVariantTime(time);
    icu::UnicodeString text;
    if (!date || U_FAILURE(status_)) return {};
    return PlainText(format_.format(static_cast<UDate>(ToUnixMilliseconds(*date)), text));
  }

  std::optional<std::int64_t> Read(StringView text) const {
    if (U_FAILURE(status_)) return std::nullopt;
    icu::ParsePosition position;
    const UDate milliseconds = format_.parse(IcuText(text), position);
    if (position.getIndex() != std::ssize(text)) return std::nullopt;
    return static_cast<std::int64_t>(milliseconds);
  }

 private:
  UErrorCode status_ = U_ZERO_ERROR;
  icu::SimpleDateFormat format_;
};

}  // namespace

String LocaleName(Locale locale) {
  if (locale == Locale::English) return String(kEnglish);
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
  String text = Format(Pattern::FromTable(Format(u"%%.%dG", digits)), number);
  std::replace(text.begin(), text.end(), u'.', DecimalSeparator(locale));
  return text;
}

std::optional<double> ParseNumber(StringView text, Locale locale) {
  const Separators separators = SeparatorsOf(locale);
  String plain;
  bool in_fraction = false;
  for (const char16_t c : Trim(text)) {
    if (c == separators.group && !in_fraction && !plain.empty()) continue;
    if (c == u'.' && c != separators.decimal) return std::nullopt;
    in_fraction |= c == separators.decimal;
    plain += c == separators.decimal ? u'.' : c;
  }
  return ParseDouble(plain);
}

String FormatShortDate(const SystemTime& time, Locale locale) {
  return DateFormat(DatePattern(kDateFields, locale), locale).Write(time);
}

String FormatTime(const SystemTime& time, Locale locale) {
  return DateFormat(DatePattern(kTimeFields, locale), locale).Write(time);
}

std::optional<Date> ParseDate(StringView text, Locale locale) {
  text = Trim(text);
  if (text.find_first_of(u"0123456789") == StringView::npos) return std::nullopt;
  if (const std::optional<Date> date = ParseIsoDate(text)) return date;

  const String day = DatePattern(kDateFields, locale);
  const String times[] = {DatePattern(kTimeFields, locale), DatePattern(kShortTimeFields, locale), u"H:mm:ss", u"H:mm"};
  const auto checked = [](Date date) { return VariantTimeToSystemTime(date) ? std::optional(date) : std::nullopt; };
  if (const auto read = DateFormat(day, locale).Read(text)) return checked(FromUnixMilliseconds(*read));
  for (const String& time : times) {
    if (const auto read = DateFormat(Concat(day, u" ", time), locale).Read(text))
      return checked(FromUnixMilliseconds(*read));
    if (const auto read = DateFormat(time, locale).Read(text))
      return FromUnixMilliseconds(ToUnixMilliseconds(Date{}) + *read);
  }
  return std::nullopt;
}

}  // namespace trellion
