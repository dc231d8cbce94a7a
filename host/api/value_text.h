#pragma once

#include "platform/text.h"

namespace trellion {

/// The mark of an omitted value or an empty cell.
inline constexpr StringView kEmptyMark = u"#";

/// Cuts a list into its trimmed items, leaving empty ones out unless asked to keep them. A separator between quotes does
/// not count; the quotes stay on the items.
StringArray SplitItems(StringView text, char16_t separator, bool keep_empty = false);

/// An item as it is written in a list: # when empty, in quotes when it holds a blank, a semicolon or a quote.
String QuoteItem(StringView item);

/// The reverse of QuoteItem. Both single and double quotes are understood.
String UnquoteItem(StringView item);

}  // namespace trellion
