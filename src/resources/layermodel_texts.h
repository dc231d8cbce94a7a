/*
 * Holds three names for layer model items, each paired with a number; kTrellionLayer shares its
 * wording with kTrellionLayerOutput under another number.
 */
#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kTrellionLayer{217, u"Trellion Layer"};
inline constexpr Text kTrellionHierarchySettings{223, u"Trellion Hierarchy Settings"};
inline constexpr Text kServicesNetworkDataset{4562, u"Services Network Dataset"};

}  // namespace trellion::text
