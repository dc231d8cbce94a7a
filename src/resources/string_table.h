#pragma once

#include "platform/format.h"

namespace trellion {

/// One entry of the string table, with its English text. The entries are in `namespace text`, a header per subsystem.
struct Text {
  std::int32_t id = 0;
  const char16_t* english = u"";
};

/// The entry in the user's language where a translation is installed, otherwise in English.
String LoadText(Text text);

/// An entry with printf conversions.
template <class... Arguments>
String Format(Text text, const Arguments&... arguments) {
  return Format(Pattern::FromTable(LoadText(text)), arguments...);
}

/// An entry with numbered inserts.
template <class... Arguments>
String FormatMessage(Text text, const Arguments&... inserts) {
  return FormatMessage(Pattern::FromTable(LoadText(text)), inserts...);
}

}  // namespace trellion
