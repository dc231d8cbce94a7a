#pragma once

#include <cstdint>

#include "host/api/fields.h"
#include "host/api/gp_messages.h"
#include "host/api/gp_parameters.h"
#include "host/api/gp_utilities.h"

namespace trellion {

/// The position of a parameter that a tool does not have.
inline constexpr std::int32_t kNoParameter = GPMessage::kNoParameter;

/// Every single quote becomes a blank.
String StripQuotesAndTrim(StringView text);

/// The items between semicolons, each stripped of its quotes.
StringArray SplitToStringArray(StringView text);

/// Makes `valid_names` the keywords of a list parameter, and tells whether they hold all its items. The first item that
/// they lack is marked in `messages`, which may be null.
bool ValidateParameterListItems(GPParameters& parameters, std::int32_t index, StringArray valid_names,
                                IGPMessages* messages = nullptr);

/// `name`, or else the first of "name 2" to "name 100" that is no layer of the map.
HRESULT MakeUniqueLayerName(IGPUtilities& utilities, StringView name, String* unique);

/// `FieldType::Short` for an unknown keyword.
FieldType FieldTypeFromName(StringView keyword);

/// Whether a date is neither a time alone, nor a time on a weekday, nor in the years 1970 to 9999. False for no date.
bool IsTimeOfDayOutOfRange(const GPParameter& parameter);

}  // namespace trellion
