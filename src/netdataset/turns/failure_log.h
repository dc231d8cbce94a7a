#pragma once

#include <cstdio>
#include <memory>

#include "host/api/gp_messages.h"
#include "host/api/tables.h"
#include "src/resources/string_table.h"

namespace trellion {

/// Lists the turns that a run could not import or update, in a file in the temporary folder. The file is made at the
/// first failure, which is also the only one that the user is warned of.
class TurnFailureLog {
 public:
  /// `notice` names the file, through its "%s". `messages` may be null.
  TurnFailureLog(StringView prefix, Text notice, IGPMessages* messages)
      : prefix_(prefix), notice_(notice), messages_(messages) {}

  /// A file that cannot be written does not stop the run.
  void WriteTurnFailureLogLine(ObjectId turn, const String& reason);

 private:
  String prefix_;
  Text notice_;
  IGPMessages* messages_;
  bool is_first_ = true;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
};

}  // namespace trellion
