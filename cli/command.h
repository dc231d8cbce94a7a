#pragma once

#include "host/geoprocessing/session.h"
#include "platform/cancel.h"

namespace trellion::cli {

enum ExitStatus { kSuccess = 0, kFailure = 1, kWrongUsage = 2, kCancelled = 130 };

/// What every sub-command works with.
struct CommandContext {
  SessionOptions options;
  bool json = false;
  ComPtr<ITrackCancel> cancel;
};

/// The whole `trellion` command; returns its exit status.
int RunCommand(int argc, const char* const* argv);

}  // namespace trellion::cli
