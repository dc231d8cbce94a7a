/*
 * Converts variants to other types for display and input, with its own handling of two cases:
 * dates that become text, and texts that become real numbers. ChangeVariantTypeLocalized does the
 * date work and passes other conversions to VariantChangeTypeEx. The other two functions end in
 * it, one with the user's locale, the other with English after the separators have been rewritten.
 */
#include "src/framework/variant_text.h"

#include <algorithm>

namespace trellion {
namespace {

constexpr Date kLastDayOfYear99{-657435};
constexpr Date kFirstDayOfYear1601{-109205};
constexpr Date kFirstDayOfYear10000{2958466};

/// Rewrites a number so that points are decimal and commas group.
String WithEnglishSeparators(String text) {
  constexpr std::size_t kNone = String::npos;
  // Positions are taken before any replacement, so a space that turns into a comma is not counted
  // as one. Replacements keep the length, so first_comma stays valid: "1 234,5" becomes "1,234,5"
  // and then "1,234.5".
  const std::size_t first_comma = text.find(u','), last_comma = text.rfind(u',');
  const std::size_t first_point = text.find(u'.'), last_point = text.rfind(u'.');
  const bool inner_comma = first_comma != kNone && first_comma + 1 != text.size();

  std::replace(text.begin(), text.end(), u' ', u',');
  // With both marks present, the one that comes later is the decimal: "1.234,5" gives "1,234.5",
  // while "1,234.5" stays. Without points, "1,5" gives "1.5", but "1,234,567" keeps its commas as
  // grouping.
  const bool comma_is_decimal =
      inner_comma && (first_point == kNone ? first_comma == last_comma : first_point < first_comma);
  // Repeated points can only group, so "1.234.567" becomes "1,234,567".
  if (comma_is_decimal || (!inner_comma && first_point != last_point))
    std::replace(text.begin(), text.end(), u'.', u',');
  if (comma_is_decimal) text[first_comma] = u'.';
  return text;
}

}  // namespace

HRESULT ChangeVariantTypeLocalized(Variant* destination, const Variant& source, Locale locale, VARTYPE type) {
  if (!destination) return E_INVALIDARG;
  if (type != VT_BSTR || source.Type() != VT_DATE) return VariantChangeTypeEx(destination, source, locale, type);

  const Date date = *source.ToDate();
  if (date <= kLastDayOfYear99 || date >= kFirstDayOfYear10000) return Return(destination, u"<?>");
  // SystemTime formatting on Windows starts at the year 1601, so earlier dates take the system
  // conversion.
  if (date < kFirstDayOfYear1601) return VariantChangeTypeEx(destination, source, locale, type);

  const std::optional<SystemTime> time = VariantTimeToSystemTime(date);
  if (!time) return E_FAIL;
  const bool midnight = time->hour == 0 && time->minute == 0 && time->second == 0;
  return Return(destination, FormatShortDate(*time, locale) + (midnight ? u"" : u" " + FormatTime(*time, locale)));
}

HRESULT VariantToDisplayString(Variant* destination, const Variant& source, VARTYPE type) {
  return ChangeVariantTypeLocalized(destination, source, Locale::UserDefault, type);
}

HRESULT ChangeVariantTypeTolerant(Variant* destination, const Variant& source, VARTYPE type) {
  if (!destination) return E_POINTER;
  if (!source.IsText() || (type != VT_R4 && type != VT_R8)) return VariantToDisplayString(destination, source, type);
  // The rewritten text has English separators, so it must be read in the English locale; the
  // user's could take the point for a grouping mark.
  return ChangeVariantTypeLocalized(destination, WithEnglishSeparators(source.Text().c_str()), Locale::English, type);
}

}  // namespace trellion
