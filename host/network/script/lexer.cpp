/*
 * Cuts a script into tokens in one pass over the source. `Run` skips blanks and lets `ReadToken`
 * choose a reader by the next character; the reader moves `at_` past what it takes and adds a
 * token, unless it passes a comment or a continued line. `line_` advances with each line break, so
 * tokens and errors carry the line they stand on.
 */
#include "host/network/script/lexer.h"

#include <algorithm>
#include <utility>

#include "host/network/script/value.h"

namespace trellion::script {
namespace {

/// Longer symbols come before those they start with.
constexpr StringView kSymbols[] = {u"<=", u">=", u"<>", u"<", u">", u"=", u"+", u"-", u"*",
                                   u"/",  u"\\", u"^",  u"&", u"(", u")", u",", u":"};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > u'\x7F'; }
bool IsWordCharacter(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_'; }

class Lexer {
 public:
  explicit Lexer(StringView source) : source_(source) {}

  std::vector<Token> Run() {
    while (SkipWhile(IsBlank), at_ < source_.size()) ReadToken();
    Add(Token::Kind::EndOfScript, {});
    return std::move(tokens_);
  }

 private:
  // Gives a null character past the end, which is no blank, digit or letter, so the loops that
  // scan ahead stop there without a bound of their own.
  char16_t Peek(std::size_t ahead = 0) const { return at_ + ahead < source_.size() ? source_[at_ + ahead] : u'\0'; }
  void Add(Token::Kind kind, StringView text) { tokens_.push_back({kind, String(text), line_}); }
  StringView Since(std::size_t start) const { return source_.substr(start, at_ - start); }

  void SkipWhile(bool (*test)(char16_t)) {
    while (test(Peek())) ++at_;
  }

  void ReadToken() {
    const char16_t c = Peek();
    if (c == u'\n') {
      // Added before `NextLine`, so the token bears the number of the line it ends.
      Add(Token::Kind::EndOfLine, {});
      NextLine();
    } else if (c == u'\'') {
      // Stops at the line break, which still has to become an `EndOfLine`; on the last line `find`
      // gives `npos`, and `min` turns that into the end.
      at_ = std::min(source_.find(u'\n', at_), source_.size());
    } else if (c == u'_') {
      ContinueLine();
    } else if (c == u'"') {
      ReadText();
    } else if (c == u'[') {
      Add(Token::Kind::Field, ReadUpTo(u']'));
    } else if (IsDigit(c) || (c == u'.' && IsDigit(Peek(1)))) {
      ReadNumber();
    } else if (IsLetter(c)) {
      const std::size_t start = at_;
      SkipWhile(IsWordCharacter);
      Add(Token::Kind::Word, Since(start));
    } else {
      ReadSymbol();
    }
  }

  void NextLine() {
    ++at_;
    ++line_;
  }

  // Passes the line break without adding an `EndOfLine`, which is what joins the two lines. A
  // comment after the `_` is refused as well.
  void ContinueLine() {
    ++at_;
    SkipWhile(IsBlank);
    if (Peek() != u'\n') throw Error{u"\"_\" continues a line, so it must stand at its end", line_};
    NextLine();
  }

  /// Passes an opening character and gives what lies between it and `closing`.
  StringView ReadUpTo(char16_t closing) {
    const std::size_t start = ++at_;
    for (; Peek() != closing; ++at_) {
      if (Peek() == u'\n' || Peek() == u'\0') throw Error{String(u"the closing ") + closing + u" is missing", line_};
    }
    return source_.substr(start, at_++ - start);
  }

  void ReadText() {
    // Two quotes in a row stand for one: `"a""b"` is read as `a`, then as `b` with a quote put
    // before it, giving `a"b`.
    String text(ReadUpTo(u'"'));
    while (Peek() == u'"') text.append(1, u'"').append(ReadUpTo(u'"'));
    Add(Token::Kind::Text, text);
  }

  void ReadNumber() {
    const std::size_t start = at_;
    SkipWhile([](char16_t c) { return IsDigit(c) || c == u'.'; });
    // An exponent counts only with a digit behind it: `2e-3` is one number, whereas `2e` is the
    // number `2` and the word `e`.
    const std::size_t sign = Peek(1) == u'+' || Peek(1) == u'-' ? 1 : 0;
    if ((Peek() == u'e' || Peek() == u'E') && IsDigit(Peek(1 + sign))) {
      at_ += 1 + sign;
      SkipWhile(IsDigit);
    }
    Add(Token::Kind::Number, Since(start));
  }

  void ReadSymbol() {
    for (const StringView symbol : kSymbols) {
      if (!source_.substr(at_).starts_with(symbol)) continue;
      at_ += symbol.size();
      return Add(Token::Kind::Symbol, symbol);
    }
    throw Error{String(u"the character ") + Peek() + u" has no meaning here", line_};
  }

  StringView source_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(StringView source) { return Lexer(source).Run(); }

}  // namespace trellion::script
