#pragma once

#include "host/api/gp_messages.h"
#include "src/resources/dissolve_texts.h"

namespace trellion::dissolve {

/// Adds a message whose code is `result`: an error for a failure, otherwise a warning. Returns `result`.
template <class... Inserts>
HRESULT AddDissolveMessage(IGPMessages& messages, HRESULT result, Text text, const Inserts&... inserts) {
  messages.Add({.severity = FAILED(result) ? Severity::Error : Severity::Warning,
                .code = static_cast<message::Code>(result),
                .text = FormatMessage(text, inserts...)});
  return result;
}

/// Adds an error that says why the input cannot be dissolved.
template <class... Inserts>
HRESULT Refuse(IGPMessages& messages, Text text, const Inserts&... inserts) {
  return AddDissolveMessage(messages, E_INVALIDARG, text, inserts...);
}

/// Explains the result of creating the dataset `name` if it says that the name is taken. Returns `result`.
HRESULT ReportNameClash(IGPMessages& messages, HRESULT result, StringView name);

}  // namespace trellion::dissolve
