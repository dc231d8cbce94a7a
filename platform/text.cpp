#include "platform/text.h"

#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace trellion {
namespace {

template <class View>
bool IsAscii(View text) {
  return std::all_of(text.begin(), text.end(), [](auto c) { return static_cast<std::uint32_t>(c) < 0x80; });
}

/// Maps character by character, so a text keeps its length and prefixes can be compared by position.
template <class Mapping>
String MapCharacters(StringView text, Mapping mapping) {
  String mapped;
  mapped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, text.size(), c);
    c = mapping(c);
    if (U_IS_BMP(c)) {
      mapped += static_cast<char16_t>(c);
    } else {
      mapped += {U16_LEAD(c), U16_TRAIL(c)};
    }
  }
  return mapped;
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

/// A text of ASCII alone maps as ICU maps it, letter by letter.
String MapAscii(StringView text, char16_t (*mapping)(char16_t)) {
  String mapped(text);
  std::transform(mapped.begin(), mapped.end(), mapped.begin(), mapping);
  return mapped;
}

// ICU names its functions after its version, as u_foldCase_72.
#define TRELLION_SYMBOL_NAME(function) TRELLION_SYMBOL_NAME_OF(function)
#define TRELLION_SYMBOL_NAME_OF(symbol) #symbol

/// ICU's mappings of case, loaded when a text that is not ASCII is first mapped rather than as the command starts:
/// the library and its data take about half a millisecond to load, a tenth of all that `trellion list` takes, and the
/// names that most commands compare, look up and fold are ASCII.
struct CaseMappings {
  decltype(&u_foldCase) fold;
  decltype(&u_tolower) lower;
  decltype(&u_toupper) upper;
};

const CaseMappings& IcuCaseMappings() {
  static const CaseMappings mappings = [] {
    constexpr const char* kLibrary = "libicuuc.so." U_ICU_VERSION_SHORT;
    CaseMappings found{};
    if (void* const library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL)) {
      found.fold = reinterpret_cast<decltype(found.fold)>(dlsym(library, TRELLION_SYMBOL_NAME(u_foldCase)));
      found.lower = reinterpret_cast<decltype(found.lower)>(dlsym(library, TRELLION_SYMBOL_NAME(u_tolower)));
      found.upper = reinterpret_cast<decltype(found.upper)>(dlsym(library, TRELLION_SYMBOL_NAME(u_toupper)));
    }
    if (!found.fold || !found.lower || !found.upper) {
      // As the command would have ended before it started, had the library been loaded with it: no text can be
      // compared, looked up or stored rightly without it.
      const char* const reason = dlerror();
      std::fprintf(stderr, "%s cannot be loaded: %s\n", kLibrary, reason ? reason : "a function is missing");
      std::_Exit(127);
    }
    return found;
  }();
  return mappings;
}

template <class Number>
std::optional<Number> ParseWhole(StringView text) {
  text = Trim(text);
  if (text.starts_with(u'+') && !text.starts_with(u"+-")) text.remove_prefix(1);
  const std::string digits = ToUtf8(text);
  Number number{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

String FromUtf8(std::string_view text) {
  String wide(text.size(), u'\0');
  if (IsAscii(text)) {
    std::copy(text.begin(), text.end(), wide.begin());
    return wide;
  }
  // Each byte gives at most one unit. A sequence that is not UTF-8 becomes one U+FFFD for each of its longest parts
  // that could start a character, as ICU's own conversion makes it.
  const auto size = static_cast<std::int32_t>(text.size());
  std::int32_t length = 0;
  for (std::int32_t next = 0; next < size;) {
    UChar32 character = 0;
    U8_NEXT_OR_FFFD(text.data(), next, size, character);
    U16_APPEND_UNSAFE(wide.data(), length, character);
  }
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

std::string ToUtf8(StringView text) {
  if (IsAscii(text)) return {text.begin(), text.end()};
  // Each unit gives at most three bytes, and a surrogate without its partner becomes U+FFFD.
  std::string narrow(3 * text.size(), '\0');
  const auto size = static_cast<std::int32_t>(text.size());
  std::int32_t length = 0;
  for (std::int32_t next = 0; next < size;) {
    UChar32 character = 0;
    U16_NEXT_OR_FFFD(text.data(), next, size, character);
    U8_APPEND_UNSAFE(narrow.data(), length, character);
  }
  narrow.resize(static_cast<std::size_t>(length));
  return narrow;
}

bool IsUtf8(std::string_view bytes) { return ToUtf8(FromUtf8(bytes)) == bytes; }

String EscapedUtf8(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  const auto size = static_cast<std::int32_t>(bytes.size());
  String text;
  for (std::int32_t next = 0; next < size;) {
    const std::int32_t start = next;
    UChar32 character = 0;
    U8_NEXT(bytes.data(), next, size, character);
    if (character >= 0) {
      text += FromUtf8(bytes.substr(start, next - start));
      continue;
    }
    for (std::int32_t i = start; i < next; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      text += {u'\\', u'x', static_cast<char16_t>(kDigits[byte >> 4]), static_cast<char16_t>(kDigits[byte & 15])};
    }
  }
  return text;
}

String EscapedControls(StringView text) {
  constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
  String escaped;
  for (const char16_t c : text) {
    if (c >= u' ' && (c < 0x7F || c > 0x9F)) {
      escaped += c;
    } else if (c < 0x80) {
      escaped += {u'\\', u'x', kDigits[c >> 4], kDigits[c & 15]};
    } else {
      escaped += {u'\\', u'u', u'0', u'0', kDigits[c >> 4], kDigits[c & 15]};
    }
  }
  return escaped;
}

String ToUpper(StringView text) {
  return IsAscii(text) ? MapAscii(text, UpperAscii) : MapCharacters(text, IcuCaseMappings().upper);
}

String ToLower(StringView text) {
  return IsAscii(text) ? MapAscii(text, FoldAscii) : MapCharacters(text, IcuCaseMappings().lower);
}

String FoldCase(StringView text) {
  if (IsAscii(text)) return MapAscii(text, FoldAscii);
  const auto fold = IcuCaseMappings().fold;
  return MapCharacters(text, [fold](UChar32 c) { return fold(c, U_FOLD_CASE_DEFAULT); });
}

int CompareIgnoringCase(StringView a, StringView b) {
  // A start that is the same in both, case and all, orders nothing, so it is passed over at once: names such as the
  // registry's share long ones. A character of two units is folded whole.
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t start =
      static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + common, b.begin()).first - a.begin());
  if (start > 0 && start < common && U16_IS_LEAD(a[start - 1])) --start;
  for (std::size_t i = start; i < common; ++i) {
    if (a[i] >= 0x80 || b[i] >= 0x80) return FoldCase(a.substr(i)).compare(FoldCase(b.substr(i)));
    if (const int difference = FoldAscii(a[i]) - FoldAscii(b[i])) return difference;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

bool EqualsIgnoringCase(StringView a, StringView b) { return a.size() == b.size() && CompareIgnoringCase(a, b) == 0; }

bool StartsWithIgnoringCase(StringView text, StringView prefix) {
  return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(StringView text, StringView suffix) {
  return text.size() >= suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ContainsIgnoringCase(std::span<const String> texts, StringView text) {
  return std::any_of(texts.begin(), texts.end(), [&](const String& item) { return EqualsIgnoringCase(item, text); });
}

void SortNames(StringArray& names) {
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    const int order = CompareIgnoringCase(a, b);
    return order != 0 ? order < 0 : a < b;
  });
}

StringView Trim(StringView text) {
  constexpr StringView kBlanks = u" \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  return first == StringView::npos ? StringView() : text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

String ShortenedValue(StringView value) {
  if (value.size() <= kLongestQuotedValue + 3) return String(value);
  std::size_t kept = kLongestQuotedValue;
  // A character of two units is kept whole or left out.
  if (value[kept - 1] >= 0xD800 && value[kept - 1] < 0xDC00) --kept;
  return Concat(value.substr(0, kept), u"...");
}

String WithQuotedValuesShortened(StringView text) {
  String shortened;
  std::size_t from = 0;
  for (std::size_t open; (open = text.find(u'"', from)) != StringView::npos;) {
    std::size_t close = open + 1;
    for (std::size_t backslashes = 0; close < text.size(); ++close) {
      if (text[close] == u'"' && backslashes % 2 == 0) break;
      backslashes = text[close] == u'\\' ? backslashes + 1 : 0;
    }
    if (close == text.size()) break;
    shortened.append(text.substr(from, open + 1 - from))
        .append(ShortenedValue(text.substr(open + 1, close - open - 1)));
    shortened += u'"';
    from = close + 1;
  }
  return shortened.append(text.substr(from));
}

String ReplaceAll(StringView text, StringView from, StringView to) {
  String replaced;
  for (std::size_t at; !from.empty() && (at = text.find(from)) != StringView::npos;
       text.remove_prefix(at + from.size()))
    replaced.append(text.substr(0, at)).append(to);
  return replaced.append(text);
}

String Join(std::span<const String> items, StringView separator) {
  String text;
  for (const String& item : items) text.append(&item == items.data() ? StringView() : separator).append(item);
  return text;
}

StringArray Split(StringView text, char16_t separator) {
  StringArray pieces;
  if (text.empty()) return pieces;
  for (std::size_t at; (at = text.find(separator)) != StringView::npos; text.remove_prefix(at + 1))
    pieces.emplace_back(text.substr(0, at));
  pieces.emplace_back(text);
  return pieces;
}

StringArray DelimitedList(StringView text, char16_t separator) {
  StringArray items;
  for (const String& piece : Split(text, separator))
    if (const StringView item = Trim(piece); !item.empty()) items.emplace_back(item);
  return items;
}

String ToString(double number) {
  // Plain digits where people write them so: the shortest form of 100000 would be "1e+05".
  const double size = std::abs(number);
  const auto form =
      size == 0 || (size >= 1e-5 && size < 1e16) ? std::chars_format::fixed : std::chars_format::scientific;
  char digits[64];
  return {digits, std::to_chars(digits, digits + sizeof digits, number, form).ptr};
}

std::optional<double> ParseDouble(StringView text) {
  const std::optional<double> number = ParseWhole<double>(text);
  return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<std::int64_t> ParseInteger(StringView text) { return ParseWhole<std::int64_t>(text); }

std::optional<std::int32_t> ParseInt32(StringView text) { return ParseWhole<std::int32_t>(text); }

}  // namespace trellion
