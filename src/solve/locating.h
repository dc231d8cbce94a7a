#pragma once

#include <cstdint>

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

inline void ReportLocatedCount(std::int32_t located, std::int32_t read, IGPMessages& messages) {
  messages.AddText(FormatMessage(text::kLocatedCount, located, read),
                   located == read ? Severity::Info : Severity::Warning);
}

}  // namespace trellion
