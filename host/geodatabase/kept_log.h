#pragma once

#include <cstdint>
#include <string_view>

namespace trellion::gdb {

/// A log no longer than this is kept, emptied, when SQLite would remove it.
inline constexpr std::int64_t kMostLogBytesKept = 256 << 20;

/// While one lives, the thread keeps the logs of the databases that it closes, emptied, rather than remove them. Only
/// then: SQLite also removes a log as a database leaves the log behind for a journal of another kind, whose file
/// must not keep one, since SQLite takes a database whose log is there for one that keeps a log.
class KeepingLogs {
 public:
  KeepingLogs();
  KeepingLogs(const KeepingLogs&) = delete;
  KeepingLogs& operator=(const KeepingLogs&) = delete;
  ~KeepingLogs();
};

/// Whether `path` names a database's write-ahead log that the thread keeps.
bool IsLogToKeep(std::string_view path);

/// Empties the log at `path` in place of removing it, which SQLite asks for once the last connection has copied all of
/// it into the database, had the disk hold that, and still holds the database's exclusive lock, so that nobody reads
/// the log. Removing a long log takes a while, as the system frees its blocks and the pages that it keeps of them,
/// and the next command to write would allocate them all again; a kept log is written over in place.
///
/// Emptied is as SQLite's own kept logs are: its header is cleared, so that SQLite reads none of the frames after it,
/// and the next writer starts the log afresh, with new salts that no frame left behind bears. Should the system lose
/// the cleared header, as in a crash before it reaches the disk, the frames that come back hold what the database
/// already holds. False, changing nothing, where the log is longer than `kMostLogBytesKept` or cannot be written:
/// it is then to be removed.
bool EmptyLog(const char* path);

/// Where no connection has the database at `path` open, removes the index of its log and a log that holds no frames,
/// and true where it removed either. A connection that found no room for the index leaves both behind, as SQLite
/// removes them only once it has copied the log, which takes the index, and the index takes room that a full disk
/// lacks. Only while this process holds no lock on the database, as no connection of its has it open but as it
/// stands: closing a file gives up all the locks that the process holds on it.
bool RemoveLogFilesOfNobody(const char* path);

/// Whether the log at `path` may hold frames for a reader to take in: it is there, and its header is a log's.
bool LogMayHoldFrames(const char* path);

}  // namespace trellion::gdb
