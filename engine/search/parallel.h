#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/search/cancel.h"
#include "engine/search/cores.h"
#include "engine/search/search.h"

namespace trellion::engine {

/// Hands out numbered jobs to workers, and their results in order to one reader. Workers run only a little ahead of
/// the reader, which bounds the memory that results take.
template <typename Result>
class OrderedJobs {
 public:
  OrderedJobs(std::size_t count, std::size_t lead) : count_(count), results_(lead) {}

  std::optional<std::size_t> Claim() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return stopped_ || claimed_ < taken_ + results_.size(); });
    return stopped_ || claimed_ == count_ ? std::nullopt : std::optional(claimed_++);
  }

  void Deliver(std::size_t job, Result result) {
    const std::scoped_lock lock(mutex_);
    results_[job % results_.size()] = std::move(result);
    if (job == taken_) ready_.notify_one();
  }

  /// The next result, unless it takes long enough for the reader to look up. Throws what a worker threw.
  std::optional<Result> Take() {
    std::unique_lock lock(mutex_);
    std::optional<Result>& next = results_[taken_ % results_.size()];
    if (!ready_.wait_for(lock, std::chrono::milliseconds(50), [&] { return next || failure_; })) return std::nullopt;
    if (failure_) std::rethrow_exception(failure_);
    ++taken_;
    room_.notify_one();
    return std::exchange(next, std::nullopt);
  }

  void Stop(const std::exception_ptr& failure = nullptr) {
    const std::scoped_lock lock(mutex_);
    if (!stopped_.exchange(true)) failure_ = failure;
    room_.notify_all();
    ready_.notify_one();
  }
  bool IsStopped() const { return stopped_; }

 private:
  const std::size_t count_;
  std::vector<std::optional<Result>> results_;
  std::size_t claimed_ = 0;
  std::size_t taken_ = 0;
  std::atomic<bool> stopped_ = false;
  std::exception_ptr failure_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable ready_;
};

/// How many jobs each worker may run ahead of the reader, by default.
constexpr std::size_t kLeadPerThread = 4;

/// Caller's work that need not wait for the first result.
struct NothingMeanwhile {
  bool operator()() const { return true; }
};

/// Runs `work(state, job)` for jobs 0 to `count` - 1 on all cores, and `consume(job, result)` on the caller's thread
/// in the order of the jobs, until it answers false. Each worker makes its own state with `make_state(stopped)`, where
/// `stopped()` tells it to give up. `work` must touch nothing that changes, so no host object. As the workers start,
/// and before the first result, the caller's thread runs `meanwhile()`, which stops all when it answers false.
/// Large results call for a small `lead_per_thread`. Throws `Cancelled`.
template <typename MakeState, typename Work, typename Consume, typename Meanwhile = NothingMeanwhile>
void WorkInParallel(std::size_t count, const MakeState& make_state, const Work& work, const Consume& consume,
                    const CancelCheck& cancelled = {}, const Meanwhile& meanwhile = {},
                    std::size_t lead_per_thread = kLeadPerThread) {
  using State = std::invoke_result_t<const MakeState&, CancelCheck>;
  using Result = std::invoke_result_t<const Work&, State&, std::size_t>;
  const std::size_t threads = std::min<std::size_t>(count, Cores());

  OrderedJobs<Result> jobs(count, std::max<std::size_t>(lead_per_thread, 1) * threads);
  std::vector<std::jthread> workers;
  // Declared after the workers, so that every exit releases them before it waits for them.
  const struct Stopper {
    OrderedJobs<Result>& jobs;
    ~Stopper() { jobs.Stop(); }
  } stopper{jobs};

  const auto run = [&] {
    try {
      State state = make_state([&jobs] { return jobs.IsStopped(); });
      while (const std::optional<std::size_t> job = jobs.Claim()) jobs.Deliver(*job, work(state, *job));
    } catch (...) {
      jobs.Stop(std::current_exception());
    }
  };
  const auto start = [&] {
    while (workers.size() < threads) workers.emplace_back(run);
  };
  // Where the caller has work of its own, a thread of their own starts the workers, so that the caller's thread sets
  // out on that work at once: each start waits for the memory of the process while the workers started before it take
  // up theirs, which held the caller back for several milliseconds. Declared last, the thread is joined first.
  std::jthread starter;
  if constexpr (std::is_same_v<Meanwhile, NothingMeanwhile>) {
    start();
  } else {
    starter = std::jthread([&] {
      try {
        start();
      } catch (...) {
        jobs.Stop(std::current_exception());
      }
    });
  }
  if (!meanwhile()) return;
  for (std::size_t job = 0; job < count;) {
    ThrowIfCancelled(cancelled);
    std::optional<Result> result = jobs.Take();
    if (result && !consume(job++, std::move(*result))) return;
  }
}

/// `WorkInParallel` for work that needs no state of its own: runs `work(job)`.
template <typename Work, typename Consume>
void WorkInParallel(std::size_t count, const Work& work, const Consume& consume, const CancelCheck& cancelled = {},
                    std::size_t lead_per_thread = kLeadPerThread) {
  struct None {};
  const auto make_none = [](const CancelCheck&) { return None{}; };
  const auto run = [&work](None&, std::size_t job) { return work(job); };
  WorkInParallel(count, make_none, run, consume, cancelled, NothingMeanwhile{}, lead_per_thread);
}

/// `WorkInParallel` with a search for each worker: runs `work(search, job)`.
template <typename Work, typename Consume, typename Meanwhile = NothingMeanwhile>
void SearchInParallel(const SearchSpace& space, std::size_t count, const Work& work, const Consume& consume,
                      const CancelCheck& cancelled = {}, const Meanwhile& meanwhile = {}) {
  const auto make_search = [&space](CancelCheck stopped) { return Search(space, std::move(stopped)); };
  WorkInParallel(count, make_search, work, consume, cancelled, meanwhile);
}

}  // namespace trellion::engine
