#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "host/geodatabase/sqlite_memory.h"

namespace trellion::gdb {
namespace {

/// Each test runs in a process of its own, so SQLite has not started yet. Without totals of its memory, as the command
/// keeps none, SQLite takes no lock of its own for a block.
class SqliteMemory : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseSmallBlocksForSqlite();
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
  }
};

std::string Pattern(int bytes, char seed) {
  std::string pattern(static_cast<std::size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i) pattern[static_cast<std::size_t>(i)] = static_cast<char>(seed + i * 7);
  return pattern;
}

TEST_F(SqliteMemory, KeepsWhatABlockHoldsAsItGrowsAndShrinksAcrossItsSizes) {
  // A small block rounds up to its size, so that SQLite grows it in place; beyond 4 KB, the system's blocks.
  void* first = sqlite3_malloc(17);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sqlite3_msize(first), 32u);
  sqlite3_free(first);

  const int sizes[] = {1, 16, 17, 100, 129, 1000, 1024, 1025, 2424, 4096, 4097, 70000, 3000, 1024, 200, 8, 40000, 12};
  char* block = nullptr;
  int held = 0;
  char seed = 'a';
  for (const int bytes : sizes) {
    const std::string before(block ? std::string(block, static_cast<std::size_t>(held)) : std::string());
    block = static_cast<char*>(sqlite3_realloc(block, bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_GE(sqlite3_msize(block), static_cast<sqlite3_uint64>(bytes)) << bytes;
    const std::size_t kept = std::min(before.size(), static_cast<std::size_t>(bytes));
    EXPECT_EQ(std::memcmp(block, before.data(), kept), 0) << "from " << held << " to " << bytes << " bytes";
    const std::string fresh = Pattern(bytes, seed++);
    std::memcpy(block, fresh.data(), fresh.size());
    held = bytes;
  }
  sqlite3_free(block);
}

TEST_F(SqliteMemory, ThreadsTakeAndGiveBackBlocksWithoutSharingOne) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200000;
  std::vector<std::thread> threads;
  std::vector<int> spoilt(kThreads, 0);
  std::atomic<int> ready = 0;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &spoilt, &ready] {
      // All at once, so that they take blocks of the same sizes at the same time.
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      const char mark = static_cast<char>('A' + t);
      std::vector<std::pair<char*, int>> held;
      for (int round = 0; round < kRounds; ++round) {
        const int bytes = 8 + (round * 37) % 300;
        auto* const block = static_cast<char*>(sqlite3_malloc(bytes));
        if (!block) {
          ++spoilt[t];
          break;
        }
        std::memset(block, mark, static_cast<std::size_t>(bytes));
        held.emplace_back(block, bytes);
        if (held.size() > 50) {
          const auto [oldest, written] = held.front();
          held.erase(held.begin());
          // What the thread wrote there is still there: no other block was given the same memory.
          if (oldest[0] != mark || oldest[written - 1] != mark) ++spoilt[t];
          sqlite3_free(oldest);
        }
      }
      for (const auto& [block, written] : held) sqlite3_free(block);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(spoilt[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace trellion::gdb
