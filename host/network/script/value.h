#pragma once

#include <compare>
#include <optional>
#include <variant>

#include "platform/text.h"
#include "platform/variant.h"

namespace trellion::script {

using Null = std::monostate;
using Value = std::variant<Null, bool, double, String>;

/// Thrown for a script that does not compile, or that cannot go on with the values it was given.
struct Error {
  String message;
  /// Counted from 1 in the pre-logic; `kInExpression` for the expression; 0 until the statement at fault is known.
  int line = 0;

  static constexpr int kInExpression = -1;
};

inline bool IsNull(const Value& value) { return std::holds_alternative<Null>(value); }

/// What a script sees of a field. Whatever is no text, flag or number is Null.
Value ValueOf(const Variant& value);

/// True is 1. Throws `Error` for Null and for a text that is no number.
double ToNumber(const Value& value);

/// Null is the empty text.
String ToText(const Value& value);

/// Null is false. Throws `Error` for a text that is neither "True", "False" nor a number.
bool IsTrue(const Value& value);

/// Two texts compare as texts, with Null as the empty one, because files do not all tell the two apart. Anything else
/// compares as numbers, among which Null is unordered.
std::partial_ordering Compare(const Value& left, const Value& right);

}  // namespace trellion::script
