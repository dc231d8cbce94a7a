#pragma once

#include "host/api/gp_messages.h"
#include "platform/cancel.h"
#include "src/resources/string_table.h"

namespace trellion::dissolve {

/// Tells the user which phase of a run is at work.
class RunProgress {
 public:
  RunProgress(IGPMessages& messages, ITrackCancel* cancel, std::int64_t phases)
      : messages_(messages), cancel_(cancel), bar_(cancel, {}, phases) {}

  /// Announces a phase and runs it. E_ABORT once the user has cancelled.
  template <class Work>
  HRESULT Phase(Text title, const Work& work) {
    if (IsCancelled()) return E_ABORT;
    messages_.AddText(LoadText(title));
    Show(LoadText(title));
    RETURN_IF_FAILED(work());
    return bar_.Step();
  }

  /// On the progress bar only.
  void Show(StringView text) {
    if (const ComPtr<IStepProgressor> progressor = cancel_ ? cancel_->Progressor() : nullptr)
      progressor->SetMessage(text);
  }

  bool IsCancelled() const { return trellion::IsCancelled(cancel_); }

 private:
  IGPMessages& messages_;
  ITrackCancel* cancel_;
  ProgressScope bar_;
};

}  // namespace trellion::dissolve
