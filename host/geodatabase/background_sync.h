#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace trellion::gdb {

/// Waits for the disk to hold what was written to a file, on a thread of its own, while the writer goes on. A virtual
/// disk may take what it is given only as it is told to hold it, so that a sync waits for everything written since the
/// last one however long ago it was written: syncing as the file is written leaves the sync that counts the last part.
class BackgroundSync {
 public:
  explicit BackgroundSync(std::function<void()> sync) : sync_(std::move(sync)) {}
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  /// Waits for a sync under way, and starts no other.
  ~BackgroundSync();

  /// Has what is written so far synced soon, and returns at once.
  void Request();
  /// Syncs now, and then every `period` until destroyed.
  void Repeat(std::chrono::milliseconds period);

 private:
  void Run();

  const std::function<void()> sync_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::milliseconds period_{0};
  bool requested_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace trellion::gdb
