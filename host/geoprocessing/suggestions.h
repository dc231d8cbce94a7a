#pragma once

#include "platform/text.h"

namespace trellion {

/// " Did you mean A or B?" with the candidates nearest to a mistyped word; empty when none is near.
String DidYouMean(StringView word, const StringArray& candidates);

}  // namespace trellion
