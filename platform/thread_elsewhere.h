#pragma once

#include <pthread.h>
#include <sched.h>

#include <thread>
#include <utility>

namespace trellion {

/// Starts `work` on a thread of its own that runs on any processor but the one that starts it, where the process may
/// use another. A scheduler that keeps a process's threads together puts a new thread on the processor of the thread
/// that started it, where it waits until that one waits: work meant to overlap the start of a command, which waits
/// for nothing, would then run after it. Throws as `std::thread` does.
template <class Work>
std::thread StartElsewhere(Work&& work) {
  std::thread thread(std::forward<Work>(work));
  cpu_set_t others;
  CPU_ZERO(&others);
  const int here = sched_getcpu();
  if (here >= 0 && sched_getaffinity(0, sizeof others, &others) == 0) {
    CPU_CLR(here, &others);
    if (CPU_COUNT(&others) > 0) pthread_setaffinity_np(thread.native_handle(), sizeof others, &others);
  }
  return thread;
}

}  // namespace trellion
