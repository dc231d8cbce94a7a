#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kCancelledFunction{4124, u"Cancelled function"};

}  // namespace trellion::text
