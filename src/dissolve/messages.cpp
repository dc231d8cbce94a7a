/*
 * Turns the codes for a taken name into messages that name the dataset.
 */
#include "src/dissolve/messages.h"

#include <utility>

#include "host/api/dataset.h"

namespace trellion::dissolve {

HRESULT ReportNameClash(IGPMessages& messages, HRESULT result, StringView name) {
  constexpr std::pair<HRESULT, Text> kClashes[] = {{data_error::kFeatureDatasetExists, text::kFeatureDatasetInOutput},
                                                   {data_error::kTableExists, text::kTableInOutput},
                                                   {data_error::kNetworkExists, text::kNetworkInOutput}};
  for (const auto& [clash, text] : kClashes) {
    if (result != clash) continue;
    // The general error info gives way to the more specific message. The code itself is returned
    // unchanged, so the caller still sees the failure, and other codes pass through without a
    // message.
    ClearErrorInfo();
    AddDissolveMessage(messages, result, text, name);
  }
  return result;
}

}  // namespace trellion::dissolve
