/*
 * Holds titles for network dataset and template parameters, plus one message, each paired with a
 * number.
 */
#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kInputNetworkDataset{4096, u"Input Network Dataset"};
inline constexpr Text kOutputNetworkDataset{4265, u"Output Network Dataset"};
inline constexpr Text kNetworkDataset{4501, u"Network Dataset"};
inline constexpr Text kOutputNetworkDatasetTemplate{4601, u"Output Network Dataset Template"};
inline constexpr Text kNetworkDatasetTemplate{4602, u"Network Dataset Template"};
inline constexpr Text kOutputFeatureDataset{4603, u"Output Feature Dataset"};
// Ends in a colon, so the names of the missing sources have to follow it.
inline constexpr Text kSourcesAreMissing{
    4605, u"The following network sources are missing in the given output feature dataset:"};
}  // namespace trellion::text
