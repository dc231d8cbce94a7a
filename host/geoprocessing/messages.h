#pragma once

#include <functional>

#include "host/api/gp_messages.h"

namespace trellion {

/// The text of a code with its inserts filled in.
String MessageText(message::Code code, const StringArray& inserts, Severity severity = Severity::Error);

/// A new list. `on_append` hears of each message that is appended, as it comes.
ComPtr<IGPMessages> MakeMessageList(std::function<void(const GPMessage&)> on_append = nullptr);

/// The work of IGPMessageReporter::ReportError.
HRESULT ReportFailure(HRESULT result, IGPMessages& messages, bool with_error_info);

}  // namespace trellion
