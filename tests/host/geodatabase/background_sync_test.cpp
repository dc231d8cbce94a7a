#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/geodatabase/background_sync.h"

namespace trellion::gdb {
namespace {

/// Waits, without a limit of its own, until `syncs` reaches `count`: a test that never gets there ends at its timeout.
void AwaitSyncs(const std::atomic<int>& syncs, int count) {
  while (syncs.load() < count) std::this_thread::yield();
}

TEST(BackgroundSync, SyncsOnItsOwnThreadWhenAskedAndAgainWhenRepeating) {
  std::atomic<int> syncs = 0;
  std::thread::id where;
  {
    BackgroundSync sync([&] {
      where = std::this_thread::get_id();
      ++syncs;
    });
    sync.Request();
    AwaitSyncs(syncs, 1);
    EXPECT_NE(where, std::this_thread::get_id());
    sync.Repeat(std::chrono::milliseconds(1));
    AwaitSyncs(syncs, 4);
  }
  // Destroyed, it waits for the sync under way and starts no other.
  const int seen = syncs.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(syncs.load(), seen);
}

TEST(BackgroundSync, NeverAskedStartsNoThread) {
  bool synced = false;
  { BackgroundSync sync([&] { synced = true; }); }
  EXPECT_FALSE(synced);
}

}  // namespace
}  // namespace trellion::gdb
