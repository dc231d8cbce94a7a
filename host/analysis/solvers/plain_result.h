#pragma once

#include "host/api/network_context.h"
#include "platform/object.h"

namespace trellion {

/// The result of a solve that leaves nothing behind but its rows.
class PlainResult final : public ComObject<IAnalysisResult> {
 public:
  bool IsValid() const override { return true; }
};

}  // namespace trellion
