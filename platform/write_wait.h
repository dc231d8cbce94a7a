#pragma once

#include <chrono>
#include <functional>

#include "platform/cancel.h"

namespace trellion {

/// How long a writer waits for another process that writes the same workspace: $TRELLION_WRITE_WAIT seconds, by
/// default ten minutes, which outlasts an ordinary solve.
std::chrono::milliseconds WriteWaitLimit();
/// What is wrong with a $TRELLION_WRITE_WAIT that is set to no number of seconds that a wait may last, which then has
/// its default; empty when it is unset or fine.
String WriteWaitSettingFault();

/// Who hears that the process waits for another writer, and who may end the wait. A command sets them for its run.
struct WriteWaitWatch {
  std::function<void(StringView)> notice;
  ITrackCancel* cancel = nullptr;
};
void WatchWriteWaits(WriteWaitWatch watch);

/// What a writer that gave up waiting for another process says after naming what it waited for: how long it waited,
/// and that $TRELLION_WRITE_WAIT sets that, as in ", and this command gave up after waiting 2 seconds for it, as
/// TRELLION_WRITE_WAIT sets. Try again when it has finished, or set TRELLION_WRITE_WAIT higher to wait longer."
String GaveUpWaiting();

/// One wait for another process's write to `place` to end.
class WriteWait {
 public:
  explicit WriteWait(String place) : place_(std::move(place)), start_(std::chrono::steady_clock::now()) {}

  /// Sleeps a little and answers true, or false once the limit has passed or the command is cancelled. The user hears
  /// of the wait once it has lasted a moment.
  bool Pause();
  bool WasCancelled() const { return cancelled_; }

 private:
  String place_;
  std::chrono::steady_clock::time_point start_;
  bool told_ = false;
  bool cancelled_ = false;
};

/// The right to change the files of a folder, which one process at a time holds. Readers need none.
class FolderWriteLock {
 public:
  FolderWriteLock() = default;
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;
  ~FolderWriteLock() { Release(); }

  /// Waits for another holder as long as `WriteWaitLimit` allows: S_FALSE when that was in vain, E_ABORT when the
  /// command was cancelled meanwhile.
  HRESULT Acquire(StringView folder);
  void Release();
  bool IsHeld() const { return file_ >= 0; }

 private:
  int file_ = -1;
};

}  // namespace trellion
