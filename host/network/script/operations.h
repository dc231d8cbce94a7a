#pragma once

#include <cstddef>
#include <span>

#include "host/network/script/lexer.h"
#include "host/network/script/value.h"

// The operators and functions of the script language.
namespace trellion::script {

/// How tightly an operator binds, loosest first.
enum class Precedence {
  Or,
  And,
  Not,
  Comparison,
  Joining,
  Sum,
  Remainder,
  WholeQuotient,
  Product,
  Sign,
  Power,
  Operand
};

struct Operator {
  StringView spelling;
  Precedence precedence;
  Value (*apply)(const Value& left, const Value& right);
};

inline constexpr std::size_t kMostArguments = 3;

struct Function {
  StringView name;
  std::size_t fewest_arguments;
  std::size_t most_arguments;
  Value (*apply)(std::span<const Value> arguments);
};

/// The binary operator that `token` spells, or null.
const Operator* FindOperator(const Token& token);

/// The function that `token` names, or null.
const Function* FindFunction(const Token& token);

}  // namespace trellion::script
