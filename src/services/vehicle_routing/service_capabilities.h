#pragma once

#include <cstdint>
#include <limits>

#include "src/framework/parameter_rows.h"
#include "src/resources/services_texts.h"

// The table in which the publisher of a service limits the size of the problems that it solves.
namespace trellion {

inline constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

struct ServiceLimits {
  std::int32_t point_barriers = kNoLimit;
  std::int32_t features_under_line_barriers = kNoLimit;
  std::int32_t features_under_polygon_barriers = kNoLimit;
  std::int32_t orders = kNoLimit;
  std::int32_t routes = kNoLimit;
  std::int32_t orders_per_route = kNoLimit;
  /// In the tool's distance units. Off unless it is positive.
  std::int32_t hierarchy_distance = -1;
};

/// It takes its rows from `AddDefaultServiceCapabilities`.
constexpr ParameterRow CreateServiceCapabilitiesParameter() {
  return Optional(u"service_capabilities", text::kServiceCapabilities, Type::ValueTable)
      .Columns({{text::kConstraint}, {text::kConstraintValue, Type::Long}})
      .In(text::kServiceCapabilitiesCategory);
}

/// Appends a row without a limit for each constraint.
void AddDefaultServiceCapabilities(IGPValueTable& table);

/// Marks the parameter for each unknown constraint, and for the first limit that is too low.
HRESULT CheckServiceCapabilities(const GPParameters& parameters, std::int32_t index, IGPMessages& messages);

/// Of two rows for one constraint the later holds. A limit for an unknown constraint gets a warning.
HRESULT ReadServiceLimits(IGPValue& value, IGPMessages& messages, ServiceLimits* limits);

}  // namespace trellion
