#pragma once

#include <initializer_list>

#include "platform/text.h"

namespace trellion {

/// A format. Only a literal converts to one, so that text from outside is never taken for a format by accident.
class Pattern {
 public:
  consteval Pattern(const char16_t* literal) : text_(literal) {}
  /// For texts out of one of our own tables.
  static constexpr Pattern FromTable(StringView text) { return Pattern(text, 0); }

  constexpr StringView Text() const { return text_; }

 private:
  constexpr Pattern(StringView text, int) : text_(text) {}
  StringView text_;
};

/// A value for a format. It knows its own type, so a conversion that does not fit it does no harm.
struct FormatArgument {
  enum class Kind { Text, Integer, Real };

  FormatArgument(StringView value) : kind(Kind::Text), text(value) {}
  FormatArgument(const String& value) : kind(Kind::Text), text(value) {}
  FormatArgument(const char16_t* value) : kind(Kind::Text), text(value) {}
  FormatArgument(double value) : kind(Kind::Real), real(value) {}
  template <std::integral Integer>
  FormatArgument(Integer value) : kind(Kind::Integer), integer(static_cast<std::int64_t>(value)) {}

  Kind kind;
  StringView text;
  std::int64_t integer = 0;
  double real = 0;
};

String FormatList(Pattern pattern, std::span<const FormatArgument> arguments);
String FormatMessageList(Pattern pattern, std::span<const FormatArgument> inserts);

/// printf conversions: "%s" is UTF-16 text (or any argument's plain text), "%ld" and "%lX" are 32 bits wide.
template <class... Arguments>
String Format(Pattern pattern, const Arguments&... arguments) {
  return FormatList(pattern, std::initializer_list<FormatArgument>{FormatArgument(arguments)...});
}

/// Numbered inserts: "%1", "%2!d!", and "%n" for a new line. An insert that is not given is empty.
template <class... Arguments>
String FormatMessage(Pattern pattern, const Arguments&... inserts) {
  return FormatMessageList(pattern, std::initializer_list<FormatArgument>{FormatArgument(inserts)...});
}

}  // namespace trellion
