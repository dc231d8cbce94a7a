#pragma once

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/test_host.h"

namespace trellion {

struct CommandResult {
  int status = -1;  ///< 128 and the signal's number for a process that was killed.
  std::string out;
  std::string err;

  /// Standard output, parsed; a discarded value when it is no JSON.
  nlohmann::json Json() const { return nlohmann::json::parse(out, nullptr, false); }
};

std::ostream& operator<<(std::ostream& out, const CommandResult& result);

/// The real command as a process of its own, in the host's folder and with its workspace.
class CommandProcess {
 public:
  /// `program` lies beside the test's own executable.
  CommandProcess(const TestHost& host, const StringArray& arguments, StringView program = u"trellion");
  CommandProcess(const CommandProcess&) = delete;
  CommandProcess& operator=(const CommandProcess&) = delete;
  /// Kills a process that was not waited for.
  ~CommandProcess();

  /// Waits until standard error holds `text`; false when the process ends without writing it.
  bool AwaitNotice(std::string_view text);
  void Signal(int signal) const;
  /// The process's own ID, until it is waited for.
  pid_t Id() const { return process_; }
  CommandResult Wait();
  /// Kills the process once it has run for `most` more, so that a run that would never end fails instead of hanging.
  CommandResult Wait(std::chrono::seconds most);

 private:
  bool ReadMoreNotices();

  pid_t process_ = -1;
  int notices_ = -1;
  ScratchFolder capture_;
  CommandResult result_;
};

inline CommandResult RunTrellion(const TestHost& host, const StringArray& arguments) {
  return CommandProcess(host, arguments).Wait();
}

}  // namespace trellion
