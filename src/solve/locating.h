#pragma once

#include <cstdint>
#include <vector>

#include "host/api/class_loader.h"
#include "host/api/gp_messages.h"
#include "src/framework/parameter_rows.h"
#include "src/resources/solve_texts.h"

// What the two tools that locate features have in common.
namespace trellion {

inline constexpr ParameterRow kSearchToleranceRow =
    Required(u"search_tolerance", text::kSearchTolerance, Type::LinearUnit);
inline constexpr ParameterRow kSearchCriteriaRow = Optional(u"search_criteria", text::kSearchCriteria, Type::ValueTable)
                                                       .Columns({{text::kCriteriaSource}, {text::kSnapType}});
inline constexpr ParameterRow kMatchTypeRow =
    Switch(u"match_type", text::kFindClosestOfAll, {u"MATCH_TO_CLOSEST", u"PRIORITY"}, true);
inline constexpr ParameterRow kExcludeRestrictedRow =
    Switch(u"exclude_restricted_elements", text::kExcludeRestricted, {u"EXCLUDE", u"INCLUDE"}, true);

/// Names the first rows that were not located; the server log lists them all.
void ReportLocatedCount(std::int32_t located, std::int32_t read, const std::vector<UnlocatedRow>& unlocated,
                        IGPMessages& messages);

}  // namespace trellion
