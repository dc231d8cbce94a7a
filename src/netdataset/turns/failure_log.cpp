#include "src/netdataset/turns/failure_log.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace trellion {

void TurnFailureLog::WriteTurnFailureLogLine(ObjectId turn, const String& reason) {
  if (std::exchange(is_first_, false)) {
    const String path = GetTempName(prefix_, u"fid");
    // Exclusively, so that nothing that is there already is written through.
    file_.reset(path.empty() ? nullptr : std::fopen(ToUtf8(path).c_str(), "w+x"));
    // The notice names the list all the same, so say why it is not there.
    const String missing = file_          ? String()
                           : path.empty() ? String(u"There is no temporary folder for the list of turns.")
                                          : Format(u"The list of turns cannot be written to \"%s\": %s.", path,
                                                   FromUtf8(std::strerror(errno)));
    if (messages_) {
      const String warning = reason + Format(u" Turn OID = %d.", turn);
      messages_->AddText(warning, Severity::Warning);
      messages_->AddText(Concat(warning, u" ", Format(notice_, path)), Severity::Warning);
      if (!missing.empty()) messages_->AddText(missing, Severity::Warning);
    }
  }
  if (file_) std::fputs(ToUtf8(Format(u"%d %s\n", turn, reason)).c_str(), file_.get());
}

}  // namespace trellion
