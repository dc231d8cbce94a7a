#pragma once

#include <cstdint>
#include <map>

#include "platform/text.h"

namespace trellion {

/// Texts by string-table identifier.
using LocalizedTexts = std::map<std::int32_t, String>;

/// The translation for the user's locale that is installed beside a library: for lib/x.so under de_AT, the first of
/// lib/x.de_AT.json and lib/x.de.json, each a JSON object from identifier to text. Empty when there is none.
LocalizedTexts LoadLocalizedRes(StringView library);

}  // namespace trellion
