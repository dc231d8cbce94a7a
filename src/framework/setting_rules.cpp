/*
 * Gets a rule's text by adding its complaint to a fresh message list and reading it back.
 */
#include "src/framework/setting_rules.h"

#include "host/api/gp_messages.h"

namespace trellion {

String ComplaintText(const NumberRule& rule) {
  const ComPtr<IGPMessages> messages = CreateMessages();
  messages->AddError(rule.complaint);
  return messages->Messages().empty() ? String() : messages->Messages().back().text;
}

}  // namespace trellion
