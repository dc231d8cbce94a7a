#pragma once

#include "host/api/message_codes.h"
#include "platform/text.h"

namespace trellion {

/// The text of a message code, with %1, %2, ... where its inserts go; empty for an unknown code.
StringView MessagePattern(message::Code code);

}  // namespace trellion
