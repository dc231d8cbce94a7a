#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/result.h"

namespace trellion {

/// Takes batches on a thread of its own, in the order in which they are handed over, so that the thread that reads them
/// goes on reading meanwhile. A batch has `Clear`, which empties it and may keep its memory. The first failure stops
/// it: the batches after it are dropped, and the failure, with its description, is given back to the thread that hands
/// them over.
template <class Batch>
class BatchConsumer {
 public:
  explicit BatchConsumer(std::function<HRESULT(Batch&)> consume)
      : consume_(std::move(consume)), thread_([this] { Run(); }) {}
  BatchConsumer(const BatchConsumer&) = delete;
  BatchConsumer& operator=(const BatchConsumer&) = delete;
  ~BatchConsumer() {
    {
      const std::scoped_lock lock(mutex_);
      queue_.clear();
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  /// Hands the batch over, waiting while enough batches wait, and gives back an empty one: one that the thread has
  /// taken, whose memory is kept, where there is one. Memory is freed and taken again fastest by one thread. S_OK, or
  /// the failure that stopped the thread.
  HRESULT Add(Batch& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kBatchesWaiting || FAILED(failure_); });
    if (FAILED(failure_)) return Failed(lock);
    queue_.push_back(std::move(batch));
    batch = {};
    if (!taken_.empty()) {
      batch = std::move(taken_.front());
      taken_.pop_front();
    }
    lock.unlock();
    changed_.notify_all();
    batch.Clear();
    return S_OK;
  }

  /// Waits until every batch has been taken: S_OK, or the first failure.
  HRESULT Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || FAILED(failure_); });
    return FAILED(failure_) ? Failed(lock) : S_OK;
  }

 private:
  // Enough to keep both threads busy while one of them waits for the other now and then.
  static constexpr std::size_t kBatchesWaiting = 2;

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      Batch batch = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      const HRESULT result = consume_(batch);
      std::u16string text = FAILED(result) ? TakeErrorInfo(result) : std::u16string();
      lock.lock();
      taken_.push_back(std::move(batch));
      busy_ = false;
      if (FAILED(result)) {
        failure_ = result;
        failure_text_ = std::move(text);
        queue_.clear();
      }
      changed_.notify_all();
    }
  }

  HRESULT Failed(std::unique_lock<std::mutex>&) const {
    return failure_text_.empty() ? failure_ : Failure(failure_, failure_text_);
  }

  const std::function<HRESULT(Batch&)> consume_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  std::deque<Batch> taken_;
  bool busy_ = false;
  bool stopping_ = false;
  HRESULT failure_ = S_OK;
  std::u16string failure_text_;
  std::thread thread_;
};

}  // namespace trellion
