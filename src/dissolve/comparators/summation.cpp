/*
 * Adds up the values of two stretches of line, provided that they are spread evenly enough over
 * the lengths. SummationRule::Merge deals with marked values first, then tests the tolerance, and
 * only then combines the values. Under a fixed tolerance the caller's running deviation links one
 * call to the next, so the order of the pairs affects the outcome.
 */
#include "src/dissolve/comparators/summation.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace trellion::dissolve {
namespace {

template <class Integer>
std::optional<Variant> IfItFits(double sum) {
  // The range is tested on a wide integer before narrowing: for 16 bits, 32767 + 1 gives 32768 and
  // so no value, not a wrapped negative one. A fraction is cut off towards zero.
  if (!std::in_range<Integer>(static_cast<std::int64_t>(sum))) return std::nullopt;
  return Variant(static_cast<Integer>(sum));
}

}  // namespace

std::optional<Variant> CombineSummationValues(const Variant& first, const Variant& second) {
  if (first.IsNull() && second.IsNull()) return Variant::Null();
  if (first.IsText() && second.IsText()) return Variant(Concat(first.Text(), u" ", second.Text()));
  if (!first.IsNumeric() || !second.IsNumeric()) return std::nullopt;

  const double sum = first.ToDouble().value_or(0) + second.ToDouble().value_or(0);
  switch (first.Type()) {
    case VT_I2:
      return IfItFits<std::int16_t>(sum);
    case VT_I4:
      return IfItFits<std::int32_t>(sum);
    case VT_R4:
      return Variant(static_cast<float>(sum));
    case VT_R8:
      return Variant(sum);
    default:
      return std::nullopt;
  }
}

std::optional<Variant> SummationRule::Merge(const Stretch& first, const Stretch& second, double& deviation) const {
  // A marked value is not a quantity, so it is never added. Two equal ones give the marker itself
  // if merge_marked is set; a marked and an unmarked value are refused.
  if (IsMarker(first.value) || IsMarker(second.value)) {
    if (merge_marked && first.value == second.value) return marker;
    return std::nullopt;
  }
  if (ExceedsSummationTolerance(first, second, deviation)) return std::nullopt;
  return CombineSummationValues(first.value, second.value);
}

bool SummationRule::ExceedsSummationTolerance(const Stretch& first, const Stretch& second, double& deviation) const {
  if (first.value.IsNull() || second.value.IsNull()) return first.value.IsNull() != second.value.IsNull();
  // Both tests below divide by a length or by the sum of the lengths, so an empty stretch is
  // refused first.
  if (first.length == 0 || second.length == 0) return true;
  if (!first.value.IsNumeric()) return !first.value.IsText();

  const double x = first.value.ToDouble().value_or(0);
  const double y = second.value.ToDouble().value_or(0);
  if (tolerance == kByRatio) {
    const double x_rate = x / first.length;
    const double y_rate = y / second.length;
    // With the multiplier 1.01, a value of 10 over length 100 has the rate 0.1 and 21 over 200 has
    // 0.105. As 0.105 exceeds 0.101, the pair is refused.
    return x_rate > ratio_multiplier * y_rate || y_rate > ratio_multiplier * x_rate;
  }

  // The second term is the first stretch's share of the total by length. For 12 over 100 and 28
  // over 300, the total 40 over 400 gives a share of 10, so the deviation grows by 2. A total of
  // zero makes the share zero, which leaves x and avoids a division by zero.
  deviation += x + y == 0 ? x : x - first.length / ((first.length + second.length) / (x + y));
  // A negative cost closes its edge. Added to an open one, it would open the one or close the other.
  return (x < 0) != (y < 0) || std::isnan(deviation) || std::abs(deviation) > tolerance;
}

}  // namespace trellion::dissolve
