#include "host/geodatabase/kept_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace trellion::gdb {
namespace {

/// SQLite's log starts with a header of this many bytes: its signature, version, page size, count of copies into the
/// database, the two salts that each frame repeats, and a checksum of the rest.
constexpr std::size_t kLogHeaderBytes = 32;
/// The signature that starts a log, whose last bit tells the order of the bytes of its checksums.
constexpr std::uint32_t kLogSignature = 0x377f0682;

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
  const bool emptied = fstat(log, &held) == 0 && S_ISREG(held.st_mode) && held.st_size <= kMostLogBytesKept &&
                       pwrite(log, kCleared.data(), kCleared.size(), 0) == static_cast<ssize_t>(kCleared.size());
  close(log);
  return emptied;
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
