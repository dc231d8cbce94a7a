#pragma once

#include "host/api/gp_messages.h"
#include "platform/text.h"

namespace trellion {

/// The text of a message code, with %1, %2, ... where its inserts go; empty for an unknown code. A few codes
/// say something else as a warning than as an error.
StringView MessagePattern(message::Code code, Severity severity);

}  // namespace trellion
