#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kTrellionLayer{217, u"Trellion Layer"};
inline constexpr Text kTrellionHierarchySettings{223, u"Trellion Hierarchy Settings"};

}  // namespace trellion::text
