#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

using String = std::u16string;
using StringView = std::u16string_view;
using StringArray = std::vector<String>;

/// Ill-formed input becomes U+FFFD.
String FromUtf8(std::string_view text);
std::string ToUtf8(StringView text);
/// Whether the bytes are well-formed UTF-8, which `FromUtf8` keeps as they are.
bool IsUtf8(std::string_view bytes);
/// The text of the bytes, with each byte that is not part of well-formed UTF-8 written as \xFF, so that a name that
/// `FromUtf8` would blur can still be told from another.
String EscapedUtf8(std::string_view bytes);
/// The text with each control character written as \x0A is, in the notation of `EscapedUtf8` (one of U+0080 to U+009F
/// as \u0085), so that it keeps to one line and tells a tab from a space.
String EscapedControls(StringView text);

String ToUpper(StringView text);
String ToLower(StringView text);
/// The form in which texts that differ only in case are equal; for keys.
String FoldCase(StringView text);
int CompareIgnoringCase(StringView a, StringView b);
bool EqualsIgnoringCase(StringView a, StringView b);
bool StartsWithIgnoringCase(StringView text, StringView prefix);
bool EndsWithIgnoringCase(StringView text, StringView suffix);
bool ContainsIgnoringCase(std::span<const String> texts, StringView text);

struct LessIgnoringCase {
  using is_transparent = void;
  bool operator()(StringView a, StringView b) const { return CompareIgnoringCase(a, b) < 0; }
};

/// The order of sorted name lists: ascending without regard to case, case breaking ties.
void SortNames(StringArray& names);

StringView Trim(StringView text);
String ReplaceAll(StringView text, StringView from, StringView to);
String Join(std::span<const String> items, StringView separator);
/// Every piece, as it stands; an empty text has none.
StringArray Split(StringView text, char16_t separator);
/// The items of a list: trimmed, the empty ones left out.
StringArray DelimitedList(StringView text, char16_t separator);

/// The most characters of a value that a message quotes. A path often runs past 100, and its end names the file, so
/// that a path is shown whole while a value of megabytes, such as a file given as `name=@FILE`, is not.
inline constexpr std::size_t kLongestQuotedValue = 500;

/// A value as a message quotes it: its first `kLongestQuotedValue` characters and "..." where it is longer.
String ShortenedValue(StringView value);
/// `text` with each value that it quotes between double quotes shortened as `ShortenedValue` does. A quote after a
/// backslash, as JSON escapes one, lies within the value.
String WithQuotedValuesShortened(StringView text);

template <class... Pieces>
String Concat(const Pieces&... pieces) {
  String text;
  ((text += pieces), ...);
  return text;
}

// Numbers in stored and exchanged texts, the same in every locale.

/// The shortest text that reads back as the same number.
String ToString(double number);
template <std::integral Integer>
String ToString(Integer number) {
  return FromUtf8(std::to_string(number));
}
/// The whole text, blanks around it aside, must be one finite number.
std::optional<double> ParseDouble(StringView text);
std::optional<std::int64_t> ParseInteger(StringView text);
std::optional<std::int32_t> ParseInt32(StringView text);

}  // namespace trellion
