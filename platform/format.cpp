/*
 * Expands printf-style formats and numbered message inserts over UTF-16 text. Both entry points
 * pass Scan a callback: Scan copies the plain text and, at each "%" that is not doubled, lets the
 * callback take its own characters off the front of the remaining view and return what replaces
 * them. Convert goes by the argument's kind as well as the letter, so a mismatch prints plain
 * text. Inserted text is not scanned again.
 */
#include "platform/format.h"

#include <algorithm>
#include <cstdio>

namespace trellion {
namespace {

using Kind = FormatArgument::Kind;

bool IsOneOf(char16_t c, StringView set) { return set.find(c) != StringView::npos; }

StringView TakeWhileOneOf(StringView* text, StringView set) {
  const StringView taken = text->substr(0, text->find_first_not_of(set));
  text->remove_prefix(taken.size());
  return taken;
}

template <class Value>
String Print(StringView flags, const std::string& conversion, Value value) {
  const std::string format = "%" + ToUtf8(flags) + conversion;
  // The first call only measures, and an error counts as length 0. The second call's extra 1 is
  // for the null, which falls on the string's own terminator.
  std::string printed(static_cast<std::size_t>(std::max(0, std::snprintf(nullptr, 0, format.c_str(), value))), '\0');
  std::snprintf(printed.data(), printed.size() + 1, format.c_str(), value);
  return FromUtf8(printed);
}

String PlainText(const FormatArgument& argument) {
  if (argument.kind == Kind::Text) return String(argument.text);
  return argument.kind == Kind::Integer ? ToString(argument.integer) : ToString(argument.real);
}

/// Applies the conversion at the start of `text`, which follows its "%", and takes it off.
String Convert(StringView* text, const FormatArgument& argument) {
  const StringView flags = TakeWhileOneOf(text, u"-+ #.0123456789");
  const bool wide = TakeWhileOneOf(text, u"lhz") == u"ll";
  if (text->empty()) return {};
  const char16_t letter = text->front();
  text->remove_prefix(1);
  const std::string conversion(1, static_cast<char>(letter));

  // printf reads a double for these letters, so an integer must be converted first: "%.2f" with 3
  // gives "3.00".
  if (argument.kind != Kind::Text && IsOneOf(letter, u"eEfgG"))
    return Print(flags, conversion,
                 argument.kind == Kind::Real ? argument.real : static_cast<double>(argument.integer));
  if (argument.kind == Kind::Integer) {
    const auto number = static_cast<long long>(argument.integer);
    if (IsOneOf(letter, u"di")) return Print(flags, "lld", number);
    // Without "ll" only the low 32 bits are printed: -1 gives eight F's for "%X" and sixteen for
    // "%llX".
    if (IsOneOf(letter, u"uxX")) return Print(flags, "ll" + conversion, wide ? number : number & 0xFFFFFFFF);
    if (letter == u'c') return {static_cast<char16_t>(number)};
  }
  String plain = PlainText(argument);
  const std::int64_t width = ParseInteger(flags).value_or(0);
  // Text longer than the width is kept whole. "%5s" puts two spaces before "abc", "%-5s" puts them
  // after it.
  const String padding(static_cast<std::size_t>(std::max<std::int64_t>(0, std::abs(width) - std::ssize(plain))), u' ');
  return width < 0 ? plain + padding : padding + plain;
}

/// Copies `text`, leaving what follows each "%" to `expand`, except for "%%".
template <class Expand>
String Scan(StringView text, Expand expand) {
  String result;
  for (std::size_t at; (at = text.find(u'%')) != StringView::npos;) {
    result += text.substr(0, at);
    text.remove_prefix(at + 1);
    if (text.starts_with(u'%')) {
      result += u'%';
      text.remove_prefix(1);
    } else {
      result += expand(&text);
    }
  }
  return result.append(text);
}

}  // namespace

String FormatList(Pattern pattern, std::span<const FormatArgument> arguments) {
  std::size_t next = 0;
  return Scan(pattern.Text(), [&](StringView* rest) {
    return Convert(rest, next < arguments.size() ? arguments[next++] : FormatArgument(u""));
  });
}

String FormatMessageList(Pattern pattern, std::span<const FormatArgument> inserts) {
  return Scan(pattern.Text(), [&](StringView* rest) -> String {
    if (rest->starts_with(u'n')) {
      rest->remove_prefix(1);
      return u"\n";
    }
    const std::optional<std::int64_t> number = ParseInteger(TakeWhileOneOf(rest, u"0123456789"));
    if (!number) return u"%";

    StringView conversion = u"s";
    // Without a closing "!" the mark stays as text: "Stop %1!" with "now" becomes "Stop now!".
    if (const std::size_t end = rest->find(u'!', 1); rest->starts_with(u'!') && end != StringView::npos) {
      conversion = rest->substr(1, end - 1);
      rest->remove_prefix(end + 1);
    }
    // Tested only after the conversion is taken off, so "%3!d!" with two inserts leaves no "!d!"
    // behind.
    if (*number < 1 || *number > std::ssize(inserts)) return {};
    return Convert(&conversion, inserts[static_cast<std::size_t>(*number - 1)]);
  });
}

}  // namespace trellion
