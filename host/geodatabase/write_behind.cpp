#include "host/geodatabase/write_behind.h"

#include <sqlite3.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace trellion::gdb {
namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
/// Enough to keep the thread busy, and few enough that the writes waiting take little memory.
constexpr std::size_t kMostPiecesQueued = 8;
/// Within what SQLite's own file writes in one call, which is less than 128 KB.
constexpr std::size_t kMostBytesPerCall = 64 * 1024;

}  // namespace

WriteBehind::~WriteBehind() {
  Finish();
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  wanted_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int WriteBehind::Write(const void* bytes, int size, std::int64_t offset) {
  std::unique_lock lock(mutex_);
  if (failure_ != SQLITE_OK) {
    // What is given after the failure belongs to the write that it spoils.
    queue_.clear();
    open_.bytes.clear();
    return failure_;
  }
  const auto* const start = static_cast<const char*>(bytes);
  if (open_.bytes.empty() && queue_.empty() && !writing_ && direct_ + static_cast<std::size_t>(size) <= kPieceBytes) {
    direct_ += static_cast<std::size_t>(size);
    failure_ = WriteNow(start, static_cast<std::size_t>(size), offset);
    return failure_;
  }
  // Nothing is written at once after the first gathered write, which the thread may not have written yet.
  direct_ = kPieceBytes;
  const bool follows = !open_.bytes.empty() && offset == open_.offset + std::ssize(open_.bytes) &&
                       open_.bytes.size() + static_cast<std::size_t>(size) <= kPieceBytes;
  try {
    if (!follows) {
      if (!open_.bytes.empty() && !HandOver(lock)) return failure_;
      open_.offset = offset;
      if (!spare_.empty()) {
        open_.bytes = std::move(spare_.back());
        spare_.pop_back();
      }
      open_.bytes.reserve(std::max(kPieceBytes, static_cast<std::size_t>(size)));
    }
    open_.bytes.insert(open_.bytes.end(), start, start + size);
  } catch (const std::bad_alloc&) {
    open_.bytes.clear();
    return SQLITE_IOERR_NOMEM;
  }
  return SQLITE_OK;
}

int WriteBehind::Finish() {
  std::unique_lock lock(mutex_);
  if (!open_.bytes.empty()) {
    if (!thread_.joinable() || (queue_.empty() && !writing_)) {
      // Nothing is left to write before it, as after a write too small to have started the thread.
      if (failure_ == SQLITE_OK) failure_ = WriteNow(open_);
      open_.bytes.clear();
    } else {
      try {
        HandOver(lock);
      } catch (const std::bad_alloc&) {
        open_.bytes.clear();
        if (failure_ == SQLITE_OK) failure_ = SQLITE_IOERR_NOMEM;
      }
    }
  }
  written_.wait(lock, [this] { return queue_.empty() && !writing_; });
  return failure_;
}

void WriteBehind::Abandon() {
  std::unique_lock lock(mutex_);
  queue_.clear();
  open_.bytes.clear();
  written_.wait(lock, [this] { return !writing_; });
  failure_ = SQLITE_OK;
  direct_ = 0;
}

bool WriteBehind::HandOver(std::unique_lock<std::mutex>& lock) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // Written here, as without this.
      failure_ = WriteNow(open_);
      open_.bytes.clear();
      return failure_ == SQLITE_OK;
    }
  }
  written_.wait(lock, [this] { return queue_.size() < kMostPiecesQueued; });
  queue_.push_back(std::exchange(open_, {}));
  wanted_.notify_one();
  return true;
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wanted_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    Piece piece = std::move(queue_.front());
    queue_.pop_front();
    const bool dropped = failure_ != SQLITE_OK;
    writing_ = true;
    lock.unlock();
    const int code = dropped ? SQLITE_OK : WriteNow(piece);
    piece.bytes.clear();
    lock.lock();
    writing_ = false;
    if (failure_ == SQLITE_OK) failure_ = code;
    try {
      if (spare_.size() <= kMostPiecesQueued) spare_.push_back(std::move(piece.bytes));
    } catch (const std::bad_alloc&) {
    }
    written_.notify_all();
  }
}

int WriteBehind::WriteNow(const char* bytes, std::size_t size, std::int64_t offset) const {
  for (std::size_t written = 0; written < size;) {
    const std::size_t part = std::min(size - written, kMostBytesPerCall);
    const int code = file_->pMethods->xWrite(file_, bytes + written, static_cast<int>(part),
                                             offset + static_cast<std::int64_t>(written));
    if (code != SQLITE_OK) return code;
    written += part;
  }
  return SQLITE_OK;
}

}  // namespace trellion::gdb
