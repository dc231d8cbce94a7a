#pragma once

#include "src/framework/tool_base.h"

namespace trellion::vehicle_routing {

/// What the tool was handed to execute.
struct Call {
  GPTQFunctionBase& tool;
  GPParameters& parameters;
  ITrackCancel* cancel;
  IGPEnvironmentManager& environment;
  IGPMessages& messages;

  /// Adds a coded error and returns `result`, whose description is left for the caller to report.
  HRESULT Refuse(HRESULT result, message::Code code, StringArray inserts = {}) const {
    messages.AddError(code, std::move(inserts));
    return result;
  }
};

}  // namespace trellion::vehicle_routing
