#include "platform/cancel.h"

#include "platform/object.h"

namespace trellion {
namespace {

class CancelTracker final : public ComObject<ITrackCancel> {
 public:
  explicit CancelTracker(ComPtr<IStepProgressor> progressor) : progressor_(std::move(progressor)) {}

  bool Continue() override { return !cancelled_; }
  void Cancel() override { cancelled_ = true; }
  ComPtr<IStepProgressor> Progressor() override { return progressor_; }

 private:
  std::atomic<bool> cancelled_ = false;  // Lock-free, so a signal handler may set it.
  ComPtr<IStepProgressor> progressor_;
};

std::atomic<ITrackCancel*> untracked_work_tracker = nullptr;

}  // namespace

UntrackedWorkScope::UntrackedWorkScope(ITrackCancel* tracker) : outer_(untracked_work_tracker.exchange(tracker)) {}

UntrackedWorkScope::~UntrackedWorkScope() { untracked_work_tracker = outer_; }

ITrackCancel* UntrackedWorkScope::Tracker() { return untracked_work_tracker; }

ComPtr<ITrackCancel> MakeCancelTracker(ComPtr<IStepProgressor> progressor) {
  return MakeObject<CancelTracker>(std::move(progressor));
}

ProgressScope::ProgressScope(ITrackCancel* tracker, StringView message, std::int64_t steps)
    : tracker_(tracker), progressor_(tracker ? tracker->Progressor() : nullptr) {
  if (!progressor_) return;
  progressor_->SetMessage(message);
  progressor_->SetRange(0, steps);
  progressor_->Show();
}

ProgressScope::~ProgressScope() {
  if (progressor_) progressor_->Hide();
}

HRESULT ProgressScope::Step(std::int64_t steps) {
  if (progressor_) progressor_->Step(steps);
  return IsCancelled(tracker_) ? E_ABORT : S_OK;
}

}  // namespace trellion
