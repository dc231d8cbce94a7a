/*
 * Cuts a list's text into items and turns single items to and from their quoted form. ClosingQuote
 * holds the rule for where a quotation ends, and both SplitItems and UnquoteItem go by it.
 * Splitting leaves the quotes on, so UnquoteItem has to follow before an item's plain text can be
 * used.
 */
#include "host/api/value_text.h"

namespace trellion {
namespace {

bool IsQuote(char16_t c) { return c == u'\'' || c == u'"'; }

/// Where the quotation that opens at `start` closes; a doubled quote stands for itself.
std::size_t ClosingQuote(StringView text, std::size_t start) {
  auto end = text.find(text[start], start + 1);
  while (end != StringView::npos && end + 1 < text.size() && text[end + 1] == text[start])
    end = text.find(text[start], end + 2);
  return end;
}

/// An apostrophe inside a word opens no quotation.
bool OpensQuotation(StringView text, std::size_t at) {
  // A quote that is never closed counts as plain text, so separators after it still cut.
  return IsQuote(text[at]) && (at == 0 || StringView(u" ;=(,<>").find(text[at - 1]) != StringView::npos) &&
         ClosingQuote(text, at) != StringView::npos;
}

}  // namespace

StringArray SplitItems(StringView text, char16_t separator, bool keep_empty) {
  StringArray items;
  for (std::size_t start = 0, at = 0; at <= text.size(); ++at) {
    // The extra pass at the end of the text finishes the last item.
    if (at == text.size() || text[at] == separator) {
      if (const StringView item = Trim(text.substr(start, at - start)); keep_empty || !item.empty())
        items.emplace_back(item);
      start = at + 1;
    } else if (OpensQuotation(text, at)) {
      at = ClosingQuote(text, at);
    }
  }
  return items;
}

String QuoteItem(StringView item) {
  if (item.empty()) return String(kEmptyMark);
  // A value that is itself # gets quotes, since bare it would read back as empty.
  if (item != kEmptyMark && item.find_first_of(u" ;'\"") == StringView::npos) return String(item);
  const char16_t quote = item.find(u'\'') == StringView::npos ? u'\'' : u'"';
  String quoted(1, quote);
  for (const char16_t c : item) quoted.append(c == quote ? 2 : 1, c);
  return quoted += quote;
}

String UnquoteItem(StringView item) {
  if (item == kEmptyMark) return {};
  if (item.empty() || !IsQuote(item.front()) || ClosingQuote(item, 0) != item.size() - 1) return String(item);
  String plain;
  // Steps over the second of two doubled quotes, so 'it''s' becomes it's.
  for (std::size_t at = 1; at + 1 < item.size(); at += item[at] == item.front() ? 2 : 1) plain += item[at];
  return plain;
}

}  // namespace trellion
