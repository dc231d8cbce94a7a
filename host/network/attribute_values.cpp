/*
 * Fits computed numbers to an attribute's data type and chooses the number that takes the place of
 * a null.
 */
#include "host/network/attribute_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace trellion {
namespace {

template <typename Number>
double WithinRangeOf(double value) {
  return std::clamp<double>(value, std::numeric_limits<Number>::lowest(), std::numeric_limits<Number>::max());
}

}  // namespace

double InDataType(const NetworkAttribute& attribute, double value) {
  switch (attribute.data_type) {
    case AttributeDataType::Integer:
      // Rounding comes before the clamp: 2.5 gives 3, -2.5 gives -3, and 3e9 ends at 2147483647.
      return WithinRangeOf<std::int32_t>(std::round(value));
    case AttributeDataType::Float:
      // The clamp comes first because converting a double beyond float's range is undefined.
      return static_cast<float>(WithinRangeOf<float>(value));
    case AttributeDataType::Boolean:
      return value != 0 ? 1 : 0;
    case AttributeDataType::Double:
      break;
  }
  return value;
}

double ValueForNull(const NetworkAttribute& attribute, ElementType element) {
  if (attribute.usage == AttributeUsage::Descriptor) return std::numeric_limits<double>::quiet_NaN();
  return attribute.usage == AttributeUsage::Cost && element == ElementType::Edge ? kImpassable : 0;
}

}  // namespace trellion
