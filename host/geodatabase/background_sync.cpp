/*
 * Runs a sync function on one thread, started by the first Request or Repeat. Callers set flags
 * under the mutex and notify; Run wakes for a flag or when the period ends, and syncs with the
 * mutex released, so callers need not wait for the disk.
 */
#include "host/geodatabase/background_sync.h"

namespace trellion::gdb {

BackgroundSync::~BackgroundSync() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundSync::Request() {
  {
    const std::scoped_lock lock(mutex_);
    requested_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

void BackgroundSync::Repeat(std::chrono::milliseconds period) {
  {
    const std::scoped_lock lock(mutex_);
    period_ = period;
    requested_ = true;  // Wakes the thread, which then waits no longer than the period.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

void BackgroundSync::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto due = [this] { return requested_ || stopping_; };
    if (period_.count() > 0) {
      changed_.wait_for(lock, period_, due);
    } else {
      changed_.wait(lock, due);
    }
    if (stopping_) return;
    // Cleared before the sync, so that a request made during it brings another.
    requested_ = false;
    lock.unlock();
    sync_();
    lock.lock();
  }
}

}  // namespace trellion::gdb
