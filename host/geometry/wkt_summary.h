#pragma once

#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace trellion {

/// What can be told from the text of a coordinate system without starting the projection library.
struct WktSummary {
  String name;
  std::int32_t epsg = 0;
  bool is_geographic = false;
  bool has_vertical = false;
  /// Radians for a geographic system, else meters.
  double unit = 1;
};

/// Nothing unless the text is a projected, geographic, local or compound system in the first version of the format.
std::optional<WktSummary> SummarizeWkt(StringView text);

}  // namespace trellion
