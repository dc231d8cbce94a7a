#include "src/netdataset/turns/failure_log.h"

#include <utility>

#include "platform/files.h"

namespace trellion {

void TurnFailureLog::WriteTurnFailureLogLine(ObjectId turn, const String& reason) {
  if (std::exchange(is_first_, false)) {
    const String path = GetTempName(prefix_, u"fid");
    // Exclusively, so that nothing that is there already is written through.
    file_.reset(std::fopen(ToUtf8(path).c_str(), "w+x"));
    if (messages_) {
      const String warning = reason + Format(u" Turn OID = %d.", turn);
      messages_->AddText(warning, Severity::Warning);
      messages_->AddText(Concat(warning, u" ", Format(notice_, path)), Severity::Warning);
    }
  }
  if (file_) std::fputs(ToUtf8(Format(u"%d %s\n", turn, reason)).c_str(), file_.get());
}

}  // namespace trellion
