#include "host/geodatabase/kept_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace trellion::gdb {
namespace {

/// SQLite's log starts with a header of this many bytes: its signature, version, page size, count of copies into the
/// database, the two salts that each frame repeats, and a checksum of the rest.
constexpr std::size_t kLogHeaderBytes = 32;
/// The signature that starts a log, whose last bit tells the order of the bytes of its checksums.
constexpr std::uint32_t kLogSignature = 0x377f0682;

/// SQLite's connections each hold a shared lock on these bytes of the database while they have it open in the mode
/// of the log, and one that is to read takes it before it opens the index; a lock on all of them that none holds is
/// the exclusive lock that SQLite itself takes before it removes the log and its index.
constexpr off_t kFirstSharedLockByte = 0x40000002;
constexpr off_t kSharedLockBytes = 510;

thread_local int keeping_logs = 0;

}  // namespace

KeepingLogs::KeepingLogs() { ++keeping_logs; }

KeepingLogs::~KeepingLogs() { --keeping_logs; }

bool IsLogToKeep(std::string_view path) { return keeping_logs > 0 && path.ends_with("-wal"); }

bool EmptyLog(const char* path) {
  const int log = open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (log < 0) return false;
  struct stat held {};
  constexpr std::array<char, kLogHeaderBytes> kCleared{};
  bool emptied = fstat(log, &held) == 0 && S_ISREG(held.st_mode) && held.st_size <= kMostLogBytesKept;
  // A log shorter than its header, as one that SQLite made and never wrote, is cleared only as far as it goes: the
  // whole header would grow it, and take room on the disk, for nothing.
  const auto cleared = static_cast<std::size_t>(std::min<off_t>(held.st_size, kCleared.size()));
  emptied = emptied && pwrite(log, kCleared.data(), cleared, 0) == static_cast<ssize_t>(cleared);
  close(log);
  return emptied;
}

bool RemoveLogFilesOfNobody(const char* path) {
  const int database = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (database < 0) return false;
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kFirstSharedLockByte;
  lock.l_len = kSharedLockBytes;
  // A lock of this open file alone, which conflicts with SQLite's in every process, this one too.
  bool removed = false;
  if (fcntl(database, F_OFD_SETLK, &lock) == 0) {
    const std::string log = std::string(path) + "-wal";
    removed = unlink((std::string(path) + "-shm").c_str()) == 0;
    if (!LogMayHoldFrames(log.c_str())) removed = unlink(log.c_str()) == 0 || removed;
  }
  close(database);
  return removed;
}

bool LogMayHoldFrames(const char* path) {
  const int log = open(path, O_RDONLY | O_CLOEXEC);
  if (log < 0) return false;
  std::array<unsigned char, 4> signature{};
  const bool read = pread(log, signature.data(), signature.size(), 0) == static_cast<ssize_t>(signature.size());
  close(log);
  const std::uint32_t big_endian = std::uint32_t{signature[0]} << 24 | std::uint32_t{signature[1]} << 16 |
                                   std::uint32_t{signature[2]} << 8 | signature[3];
  return read && (big_endian & ~1u) == kLogSignature;
}

}  // namespace trellion::gdb
