#pragma once

#include <vector>

#include "platform/text.h"

namespace trellion::script {

struct Token {
  enum class Kind { Word, Symbol, Number, Text, Field, EndOfLine, EndOfScript };

  Kind kind = Kind::EndOfScript;
  String text;  ///< Without its quotes or brackets.
  int line = 0;

  /// Whether this is the given keyword or symbol.
  bool Is(StringView spelling) const {
    return (kind == Kind::Word || kind == Kind::Symbol) && EqualsIgnoringCase(text, spelling);
  }
};

/// The tokens of `source` without its comments; the last one is `EndOfScript`. Throws `Error`.
std::vector<Token> Tokenize(StringView source);

}  // namespace trellion::script
