#include "host/geodatabase/sqlite_memory.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace trellion::gdb {
namespace {

/// The sizes of the small blocks, by 16 bytes up to 128 and four to each doubling above, so that a block is at most 16
/// bytes, or a quarter, larger than asked for.
/// SQLite grows a table's list of columns by one column at a time as it reads the table's definition, and asks for
/// each new size: within a size, that takes no copy. Its parser takes 2.4 KB for each statement that it prepares, and
/// each line of the schema that it reads is one, some 600 as a workspace of 37 layers opens.
constexpr std::array<std::int64_t, 28> kSizes = {16,   32,   48,   64,   80,   96,   112,  128, 160, 192,
                                                 224,  256,  320,  384,  448,  512,  640,  768, 896, 1024,
                                                 1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};
constexpr std::int64_t kLargest = kSizes.back();

/// Before each block, the index of its size for a small one, or what it holds for a large one, which is larger than
/// any index. SQLite needs blocks aligned to 8 bytes, which the system's are, and so these.
constexpr std::size_t kHeader = 8;

/// Small blocks are carved from pieces of this size, which are never given back: what SQLite frees is kept for its next
/// block of the same size.
constexpr std::size_t kPiece = 64 * 1024;

std::int64_t& HeaderOf(void* block) { return *reinterpret_cast<std::int64_t*>(static_cast<char*>(block) - kHeader); }

/// The index of the smallest size that holds each number of 16-byte units, from none to 64.
constexpr std::array<std::uint8_t, kLargest / 16 + 1> kIndexOfUnits = [] {
  std::array<std::uint8_t, kLargest / 16 + 1> indexes{};
  std::uint8_t index = 0;
  for (std::size_t units = 0; units < indexes.size(); ++units) {
    while (kSizes[index] < static_cast<std::int64_t>(units) * 16) ++index;
    indexes[units] = index;
  }
  return indexes;
}();

int SizeIndex(int bytes) { return kIndexOfUnits[static_cast<std::size_t>(bytes + 15) / 16]; }

/// Held for a few instructions at a time, so that taking it costs less than a system lock's call; a thread that finds
/// it held lets the holder run, which may be a thread of the lowest priority.
class SpinLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_ = false;
};

class SmallBlocks {
 public:
  void* Take(int index) {
    const std::lock_guard hold(lock_);
    if (Free* const block = free_[index]) {
      free_[index] = block->next;
      return block;
    }
    const std::size_t bytes = kHeader + static_cast<std::size_t>(kSizes[index]);
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
      next_ = static_cast<char*>(std::malloc(kPiece));
      if (!next_) {
        end_ = nullptr;
        return nullptr;
      }
      end_ = next_ + kPiece;
    }
    void* const block = next_ + kHeader;
    next_ += bytes;
    HeaderOf(block) = index;
    return block;
  }

  void Give(void* block, int index) {
    const std::lock_guard hold(lock_);
    auto* const freed = static_cast<Free*>(block);
    freed->next = free_[index];
    free_[index] = freed;
  }

 private:
  struct Free {
    Free* next;
  };

  SpinLock lock_;
  std::array<Free*, kSizes.size()> free_{};
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Made as the program loads, before anything can start SQLite, and never taken apart: SQLite may free a block as
// the process ends.
constinit SmallBlocks the_small_blocks;

SmallBlocks& TheSmallBlocks() { return the_small_blocks; }

bool IsSmall(std::int64_t header) { return header < static_cast<std::int64_t>(kSizes.size()); }

int SizeOf(void* block) {
  const std::int64_t header = HeaderOf(block);
  return static_cast<int>(IsSmall(header) ? kSizes[header] : header);
}

void* Allocate(int bytes) {
  if (bytes <= kLargest) return TheSmallBlocks().Take(SizeIndex(bytes));
  void* const start = std::malloc(kHeader + static_cast<std::size_t>(bytes));
  if (!start) return nullptr;
  void* const block = static_cast<char*>(start) + kHeader;
  HeaderOf(block) = bytes;
  return block;
}

void Release(void* block) {
  if (!block) return;
  const std::int64_t header = HeaderOf(block);
  if (IsSmall(header)) return TheSmallBlocks().Give(block, static_cast<int>(header));
  std::free(static_cast<char*>(block) - kHeader);
}

void* Reallocate(void* block, int bytes) {
  const int held = SizeOf(block);
  // A large block that shrinks stays as it is, as the system's would, and so does a small one.
  if (bytes <= held && (held <= kLargest || bytes > kLargest)) return block;
  if (held > kLargest && bytes > kLargest) {
    void* const start = std::realloc(static_cast<char*>(block) - kHeader, kHeader + static_cast<std::size_t>(bytes));
    if (!start) return nullptr;
    void* const moved = static_cast<char*>(start) + kHeader;
    HeaderOf(moved) = bytes;
    return moved;
  }
  void* const moved = Allocate(bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, block, static_cast<std::size_t>(std::min(held, bytes)));
  Release(block);
  return moved;
}

int Roundup(int bytes) {
  if (bytes <= kLargest) return static_cast<int>(kSizes[SizeIndex(bytes)]);
  return (bytes + 7) & ~7;
}

const sqlite3_mem_methods kMethods = {
    .xMalloc = Allocate,
    .xFree = Release,
    .xRealloc = Reallocate,
    .xSize = SizeOf,
    .xRoundup = Roundup,
    .xInit = [](void*) { return SQLITE_OK; },
    .xShutdown = [](void*) {},
    .pAppData = nullptr,
};

}  // namespace

void UseSmallBlocksForSqlite() { sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods); }

}  // namespace trellion::gdb
