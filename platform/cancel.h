#pragma once

#include "platform/com.h"

namespace trellion {

/// Shows how far a piece of work has come.
struct IStepProgressor : IUnknown {
  static constexpr Guid kIid = "7C2E94B1-D805-4A3F-96B7-40E1A8F5C2D9"_guid;

  virtual void SetMessage(StringView message) = 0;
  /// Also moves the position to `first`.
  virtual void SetRange(std::int64_t first, std::int64_t last) = 0;
  virtual void SetPosition(std::int64_t position) = 0;
  virtual void Step(std::int64_t steps = 1) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

/// Tells long work whether to go on. `Continue` is cheap and may be called from any thread.
struct ITrackCancel : IUnknown {
  static constexpr Guid kIid = "B6D01F73-2E48-4C95-8A6C-F3957B20E1A4"_guid;

  virtual bool Continue() = 0;
  virtual void Cancel() = 0;
  /// May be null.
  virtual ComPtr<IStepProgressor> Progressor() = 0;
};

/// Work without a tracker is never cancelled.
inline bool IsCancelled(ITrackCancel* tracker) { return tracker && !tracker->Continue(); }

ComPtr<ITrackCancel> MakeCancelTracker(ComPtr<IStepProgressor> progressor = nullptr);

/// While it lasts, `tracker` also stops work that is given none of its own, such as a query of the user's or a
/// stylesheet, so that a command's Ctrl-C ends them too.
class UntrackedWorkScope {
 public:
  explicit UntrackedWorkScope(ITrackCancel* tracker);
  UntrackedWorkScope(const UntrackedWorkScope&) = delete;
  UntrackedWorkScope& operator=(const UntrackedWorkScope&) = delete;
  ~UntrackedWorkScope();

  /// That of the innermost scope; null outside every scope.
  static ITrackCancel* Tracker();

 private:
  ITrackCancel* outer_;
};

/// One stretch of work on the tracker's progressor, if there is a tracker and it has one.
class ProgressScope {
 public:
  ProgressScope(ITrackCancel* tracker, StringView message, std::int64_t steps);
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  ~ProgressScope();

  /// Advances, and answers E_ABORT once the work is cancelled.
  HRESULT Step(std::int64_t steps = 1);

 private:
  ITrackCancel* tracker_;
  ComPtr<IStepProgressor> progressor_;
};

}  // namespace trellion
