#include "host/geodatabase/where_clause.h"

#include "platform/format.h"

namespace trellion::gdb {
namespace {

bool IsWordCharacter(char16_t c) {
  return c > 127 || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

/// The length of the token at the start of `rest`; 0 for one that is not allowed.
std::size_t TokenLength(StringView rest) {
  const char16_t first = rest[0];
  if (first == u'\'' || first == u'"' || first == u'[') {
    // A doubled quote reads as two quoted tokens in a row, which comes to the same.
    const std::size_t end = rest.find(first == u'[' ? u']' : first, 1);
    return end == StringView::npos ? 0 : end + 1;
  }
  if (IsWordCharacter(first)) {
    std::size_t length = 1;
    while (length < rest.size() && IsWordCharacter(rest[length])) ++length;
    const StringView word = rest.substr(0, length);
    return EqualsIgnoringCase(word, u"SELECT") || EqualsIgnoringCase(word, u"VALUES") ? 0 : length;
  }
  const bool is_comment = rest.starts_with(u"--") || rest.starts_with(u"/*");
  return !is_comment && StringView(u"()<>=!+-*/%|&~,. \t\r\n").find(first) != StringView::npos ? 1 : 0;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

/// Functions of the database that reach beyond the table: one loads a library into the program, and one hands out
/// or takes the address of a part of the database's own code.
constexpr StringView kRefusedFunctions[] = {u"load_extension", u"fts3_tokenizer"};

/// The first function among those refused that the clause calls, by its name as written or quoted; empty where none.
StringView RefusedCall(StringView rest) {
  StringView name;
  while (!rest.empty()) {
    const std::size_t length = TokenLength(rest);
    if (length == 0) return {};
    const StringView token = rest.substr(0, length);
    rest.remove_prefix(length);
    if (IsBlank(token[0])) continue;
    if (token == u"(" && !name.empty()) {
      for (const StringView refused : kRefusedFunctions) {
        if (EqualsIgnoringCase(name, refused)) return refused;
      }
    }
    // A name in double quotes or brackets names a function as a bare one does; one in single quotes is a text.
    const bool quoted_name = token.size() >= 2 && (token[0] == u'"' || token[0] == u'[');
    name = quoted_name ? token.substr(1, token.size() - 2) : IsWordCharacter(token[0]) ? token : StringView();
  }
  return {};
}

bool IsOneExpression(StringView rest) {
  if (rest.find(u'\0') != StringView::npos) return false;
  int depth = 0;
  bool after_in = false;
  while (!rest.empty()) {
    depth += rest[0] == u'(' ? 1 : rest[0] == u')' ? -1 : 0;
    const std::size_t length = TokenLength(rest);
    if (length == 0 || depth < 0) return false;
    // A name after IN would make it read a table or a table function, so only a list in parentheses may follow.
    const StringView token = rest.substr(0, length);
    if (!IsBlank(token[0])) {
      if (after_in && token != u"(") return false;
      after_in = EqualsIgnoringCase(token, u"IN");
    }
    rest.remove_prefix(length);
  }
  return depth == 0;
}

}  // namespace

HRESULT ConditionSql(StringView where, std::string* sql) {
  if (!IsOneExpression(where)) return InvalidWhereClause(where, u"It must be one expression over the table's fields.");
  if (const StringView refused = RefusedCall(where); !refused.empty()) {
    return InvalidWhereClause(where, Format(u"It calls \"%s\", a function that a where clause may not call.", refused));
  }
  *sql = Trim(where).empty() ? "1" : "(" + ToUtf8(where) + ")";
  return S_OK;
}

HRESULT InvalidWhereClause(StringView where, StringView reason) {
  return Failure(E_INVALIDARG, Format(u"The where clause \"%s\" is not valid. %s", where, reason));
}

String WhereClauseFault(StringView table, StringView where, std::string_view message) {
  constexpr std::string_view kNoField = "no such column: ", kNoFunction = "no such function: ";
  if (message.starts_with(kNoField))
    return Format(u"\"%s\" has no field \"%s\".", table, FromUtf8(message.substr(kNoField.size())));
  if (message.starts_with(kNoFunction))
    return Format(u"There is no function \"%s\".", FromUtf8(message.substr(kNoFunction.size())));
  // Each AND, OR and operator nests the expression one deeper, and SQLite gives the most that it takes.
  constexpr std::string_view kTooDeep = "Expression tree is too large (maximum depth ";
  if (message.starts_with(kTooDeep) && message.ends_with(")")) {
    const std::string_view limit = message.substr(kTooDeep.size(), message.size() - kTooDeep.size() - 1);
    return Format(u"It is too long or too deeply nested: an expression may nest %s deep at most, and each AND, OR or "
                  u"operator nests it one deeper, so that about %s terms joined by OR are too many. Join fewer terms, or "
                  u"write a list of values with IN, as in Name IN ('a', 'b').",
                  FromUtf8(limit), FromUtf8(limit));
  }
  // The parser keeps a stack of a fixed size, of which the statement around the clause takes a few.
  if (message == "parser stack overflow") {
    return u"It is too deeply nested: no more than about 90 parentheses may be open at once. Open fewer.";
  }
  constexpr std::string_view kNear = "near ", kSyntaxError = ": syntax error";
  if (message.starts_with(kNear) && message.ends_with(kSyntaxError)) {
    const String place = FromUtf8(message.substr(kNear.size(), message.size() - kNear.size() - kSyntaxError.size()));
    // The parenthesis that closes the clause is not the user's, and tells only that the clause ended too soon.
    if (where.find(StringView(place).substr(1, place.size() - 2)) != StringView::npos)
      return Concat(u"It cannot be read from ", place, u" on.");
  }
  return u"It must be one expression over the table's fields.";
}

}  // namespace trellion::gdb
