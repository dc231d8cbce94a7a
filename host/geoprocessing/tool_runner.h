#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "host/api/gp_messages.h"
#include "host/geoprocessing/session.h"
#include "platform/cancel.h"

namespace trellion {

struct ToolMessage : GPMessage {
  String parameter_name;  ///< Empty when the message is about no parameter.
};

struct ToolRequest {
  String tool;
  /// Each "name=value". The value "#" asks for the default, and "@FILE" for the text of a file.
  StringArray arguments;
  SessionOptions options;
  ComPtr<ITrackCancel> cancel;
  /// Hears of each message as it comes.
  std::function<void(const ToolMessage&)> on_message;
};

enum class ToolOutcome { Succeeded, Failed, Misused, Cancelled };

struct ToolRun {
  String tool;
  /// Failed for a failing result, and for any error message.
  ToolOutcome outcome = ToolOutcome::Failed;
  HRESULT result = S_OK;
  std::vector<ToolMessage> messages;
  /// The names and texts of the output parameters; none when the tool was not executed.
  std::vector<std::pair<String, String>> outputs;

  bool Succeeded() const { return outcome == ToolOutcome::Succeeded; }
  /// Empty when there is no such output.
  String Output(StringView name) const;
  /// The first message with that code, or null.
  const ToolMessage* Find(message::Code code) const;
};

/// Validates and executes a tool in a session of its own, and stores the layers that it changed.
ToolRun RunTool(const ToolRequest& request);

}  // namespace trellion
