#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3_file;

namespace trellion::gdb {

/// Writes what SQLite gives a file on a thread of its own, in the order given, while SQLite goes on: a large write
/// spills its pages to the log as it goes, and the system's copy of each into its cache took the thread that stores
/// the rows about a twelfth of its time. The first megabyte of each transaction is written at once, as SQLite would
/// write it, and what follows is gathered into pieces of a megabyte, handed to the thread only as a piece fills, so
/// that a small write starts no thread and takes no copy: most commands write a few pages, all as they commit, and the
/// memory of a copy is new to the process, which the system hands out a page at a time. Whoever reads, sizes, truncates
/// or syncs the file must first wait for everything given (`Finish`).
///
/// A write that fails fails every call after it, and the writes given after it are dropped, until the writes are
/// abandoned (`Abandon`): a frame written after one that is missing would commit a log with a hole in it.
class WriteBehind {
 public:
  /// `file` is SQLite's own, which outlives this.
  explicit WriteBehind(sqlite3_file* file) : file_(file) {}
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  /// Writes what is left, and ends the thread.
  ~WriteBehind();

  /// Writes `size` bytes at `offset`, or keeps a copy of them to be written, once the transaction has written a
  /// megabyte. SQLITE_OK, or the failure of this write or of one given before.
  int Write(const void* bytes, int size, std::int64_t offset);
  /// Waits until everything given is written. SQLITE_OK, or the failure of a write.
  int Finish();
  /// Drops what waits to be written, once a write under way has ended, and forgets a failure: for what nobody will
  /// read, as the writes of a transaction that was taken back, which the next writer writes over. Called as each
  /// transaction ends, and as the log starts afresh.
  void Abandon();

 private:
  struct Piece {
    std::int64_t offset = 0;
    std::vector<char> bytes;
  };

  /// Hands the open piece to the thread, starting it where none runs yet; false where it cannot start.
  bool HandOver(std::unique_lock<std::mutex>& lock);
  void Run();
  /// Writes through the file, in pieces that SQLite's own file takes whole.
  int WriteNow(const char* bytes, std::size_t size, std::int64_t offset) const;
  int WriteNow(const Piece& piece) const { return WriteNow(piece.bytes.data(), piece.bytes.size(), piece.offset); }

  sqlite3_file* const file_;
  Piece open_;
  std::mutex mutex_;
  std::condition_variable wanted_;
  std::condition_variable written_;
  std::deque<Piece> queue_;
  /// The memory of pieces written, for the next ones.
  std::vector<std::vector<char>> spare_;
  /// What the present transaction wrote at once, before anything was gathered.
  std::size_t direct_ = 0;
  bool writing_ = false;
  bool stopping_ = false;
  int failure_ = 0;  ///< SQLite's code; none at first.
  std::thread thread_;
};

}  // namespace trellion::gdb
