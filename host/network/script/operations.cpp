/*
 * Holds the tables that give the language its operators and functions. The compiler looks a token
 * up with `FindOperator` or `FindFunction` and keeps the entry, whose `apply` then works on
 * computed values at each run. Small templates wrap plain calculations on `double`, so that Null,
 * conversion and results that are not finite are dealt with in one place.
 */
#include "host/network/script/operations.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <functional>
#include <iterator>

namespace trellion::script {
namespace {

using Arguments = std::span<const Value>;

// Catches overflow as well as calculations without an answer, such as `Sqr(-1)`, which gives NaN.
Value Finite(double number) {
  if (!std::isfinite(number)) throw Error{u"the result is not a finite number"};
  return number;
}

double Divisor(double number) {
  if (number == 0) throw Error{u"division by zero"};
  return number;
}

/// Arithmetic on an unknown number gives an unknown number.
template <auto kCalculate>
Value Arithmetic(const Value& left, const Value& right) {
  // Null is looked for first because `ToNumber` throws for it; a text beside a Null is therefore
  // not even parsed.
  return IsNull(left) || IsNull(right) ? Value() : Finite(kCalculate(ToNumber(left), ToNumber(right)));
}

template <auto kCalculate>
Value OfNumber(Arguments arguments) {
  return IsNull(arguments[0]) ? Value() : Finite(kCalculate(ToNumber(arguments[0])));
}

template <auto kCalculate>
Value OfTwoNumbers(Arguments arguments) {
  return Arithmetic<kCalculate>(arguments[0], arguments[1]);
}

template <typename Test>
Value Comparison(const Value& left, const Value& right) {
  const std::partial_ordering order = Compare(left, right);
  // Null against a number has no order, so even `<>` gives false. Without this line both flags
  // below would be false, as they are for equal values.
  if (order == std::partial_ordering::unordered) return false;
  // Comparing the two flags stands in for comparing the values: for 3 and 5 they are 0 and 1, and
  // `<`, `<=` and `<>` hold between those just as between 3 and 5.
  return Test()(std::is_gt(order), std::is_lt(order));
}

Value Join(const Value& left, const Value& right) { return ToText(left) + ToText(right); }

// `"1" + "2"` is `"12"`, but `"1" + 2` is 3, and a text plus Null is Null.
Value Add(const Value& left, const Value& right) {
  const bool texts = std::holds_alternative<String>(left) && std::holds_alternative<String>(right);
  return texts ? Join(left, right) : Arithmetic<std::plus<>{}>(left, right);
}

/// A count of characters, cut down to those that there are.
std::size_t Count(double number, std::size_t most) {
  // The clamp has to come before the cast, which is undefined for a negative number such as -1. A
  // fraction is dropped, so 2.7 counts as 2.
  return static_cast<std::size_t>(std::clamp(number, 0.0, static_cast<double>(most)));
}

Value Left(Arguments arguments) {
  const String text = ToText(arguments[0]);
  return text.substr(0, Count(ToNumber(arguments[1]), text.size()));
}

Value Right(Arguments arguments) {
  const String text = ToText(arguments[0]);
  return text.substr(text.size() - Count(ToNumber(arguments[1]), text.size()));
}

Value Mid(Arguments arguments) {
  const String text = ToText(arguments[0]);
  // Positions count from 1: `Mid("abcd", 2, 2)` starts at index 1 and gives `"bc"`. A start past
  // the end is cut to the size, where `substr` gives an empty text instead of throwing.
  return text.substr(Count(ToNumber(arguments[1]) - 1, text.size()),
                     arguments.size() > 2 ? Count(ToNumber(arguments[2]), text.size()) : String::npos);
}

Value InStr(Arguments arguments) {
  const std::size_t place = ToText(arguments[0]).find(ToText(arguments[1]));
  return place == String::npos ? 0.0 : static_cast<double>(place + 1);
}

constexpr Operator kOperators[] = {
    {u"Or", Precedence::Or, [](const Value& a, const Value& b) { return Value(IsTrue(a) || IsTrue(b)); }},
    {u"And", Precedence::And, [](const Value& a, const Value& b) { return Value(IsTrue(a) && IsTrue(b)); }},
    {u"=", Precedence::Comparison, Comparison<std::equal_to<>>},
    {u"<>", Precedence::Comparison, Comparison<std::not_equal_to<>>},
    {u"<", Precedence::Comparison, Comparison<std::less<>>},
    {u"<=", Precedence::Comparison, Comparison<std::less_equal<>>},
    {u">", Precedence::Comparison, Comparison<std::greater<>>},
    {u">=", Precedence::Comparison, Comparison<std::greater_equal<>>},
    {u"&", Precedence::Joining, Join},
    {u"+", Precedence::Sum, Add},
    {u"-", Precedence::Sum, Arithmetic<std::minus<>{}>},
    {u"Mod", Precedence::Remainder, Arithmetic<[](double a, double b) { return std::fmod(a, Divisor(b)); }>},
    {u"\\", Precedence::WholeQuotient, Arithmetic<[](double a, double b) { return std::trunc(a / Divisor(b)); }>},
    {u"*", Precedence::Product, Arithmetic<std::multiplies<>{}>},
    {u"/", Precedence::Product, Arithmetic<[](double a, double b) { return a / Divisor(b); }>},
    {u"^", Precedence::Power, Arithmetic<[](double a, double b) { return std::pow(a, b); }>},
};

// `most_arguments` may not exceed `kMostArguments`, the size of the array that a call fills. `Int`
// rounds down, so -2.5 becomes -3, and `Round` takes halves away from zero.
constexpr Function kFunctions[] = {
    {u"IsNull", 1, 1, [](Arguments a) { return Value(IsNull(a[0])); }},
    {u"CDbl", 1, 1, OfNumber<std::identity{}>},
    {u"Abs", 1, 1, OfNumber<[](double x) { return std::abs(x); }>},
    {u"Int", 1, 1, OfNumber<[](double x) { return std::floor(x); }>},
    {u"Round", 1, 1, OfNumber<[](double x) { return std::round(x); }>},
    {u"Sqr", 1, 1, OfNumber<[](double x) { return std::sqrt(x); }>},
    {u"Min", 2, 2, OfTwoNumbers<[](double a, double b) { return std::min(a, b); }>},
    {u"Max", 2, 2, OfTwoNumbers<[](double a, double b) { return std::max(a, b); }>},
    {u"CStr", 1, 1, [](Arguments a) { return Value(ToText(a[0])); }},
    {u"Len", 1, 1, [](Arguments a) { return Value(static_cast<double>(ToText(a[0]).size())); }},
    {u"UCase", 1, 1, [](Arguments a) { return Value(ToUpper(ToText(a[0]))); }},
    {u"LCase", 1, 1, [](Arguments a) { return Value(ToLower(ToText(a[0]))); }},
    {u"Trim", 1, 1, [](Arguments a) { return Value(String(Trim(ToText(a[0])))); }},
    {u"Left", 2, 2, Left},
    {u"Right", 2, 2, Right},
    {u"Mid", 2, 3, Mid},
    {u"InStr", 2, 2, InStr},
};

}  // namespace

// The entry lives as long as the program, so compiled closures may keep a pointer to it.
const Operator* FindOperator(const Token& token) {
  const auto* found = std::ranges::find_if(kOperators, [&](const Operator& op) { return token.Is(op.spelling); });
  return found == std::end(kOperators) ? nullptr : found;
}

const Function* FindFunction(const Token& token) {
  const auto* found =
      std::ranges::find_if(kFunctions, [&](const Function& function) { return token.Is(function.name); });
  return found == std::end(kFunctions) ? nullptr : found;
}

}  // namespace trellion::script
