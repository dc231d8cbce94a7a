#include "host/geodatabase/piecewise_writes.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "host/geodatabase/kept_log.h"
#include "host/geodatabase/write_behind.h"

namespace trellion::gdb {
namespace {

constexpr const char* kName = "trellion_piecewise";

/// Well within what SQLite's own files write in one call.
constexpr int kMostBytesPerWrite = 64 * 1024;

/// Only journals that may start in memory are moved to a file in one write: a savepoint's, and a temporary database's.
constexpr int kJournalsKeptInMemory = SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TEMP_JOURNAL;

/// A journal that hands its writes on in pieces to SQLite's own file, which follows it in the same memory.
struct PiecewiseFile {
  sqlite3_file base;
  sqlite3_file* own;
};

sqlite3_file* Own(sqlite3_file* file) { return reinterpret_cast<PiecewiseFile*>(file)->own; }
sqlite3_vfs* Own(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int Write(sqlite3_file* file, const void* data, int bytes, sqlite3_int64 offset) {
  sqlite3_file* const own = Own(file);
  const char* const start = static_cast<const char*>(data);
  for (int written = 0; written < bytes;) {
    const int piece = std::min(bytes - written, kMostBytesPerWrite);
    if (const int code = own->pMethods->xWrite(own, start + written, piece, offset + written); code != SQLITE_OK)
      return code;
    written += piece;
  }
  return SQLITE_OK;
}

int Close(sqlite3_file* file) {
  sqlite3_file* const own = Own(file);
  return own->pMethods ? own->pMethods->xClose(own) : SQLITE_OK;
}

/// A journal is read and written, never mapped or shared: the first version of the methods is all it is asked for.
const sqlite3_io_methods kMethods = {
    .iVersion = 1,
    .xClose = Close,
    .xRead = [](sqlite3_file* f, void* data, int bytes, sqlite3_int64 offset) {
      return Own(f)->pMethods->xRead(Own(f), data, bytes, offset);
    },
    .xWrite = Write,
    .xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return Own(f)->pMethods->xTruncate(Own(f), size); },
    .xSync = [](sqlite3_file* f, int flags) { return Own(f)->pMethods->xSync(Own(f), flags); },
    .xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return Own(f)->pMethods->xFileSize(Own(f), size); },
    .xLock = [](sqlite3_file* f, int level) { return Own(f)->pMethods->xLock(Own(f), level); },
    .xUnlock = [](sqlite3_file* f, int level) { return Own(f)->pMethods->xUnlock(Own(f), level); },
    .xCheckReservedLock = [](sqlite3_file* f, int* held) { return Own(f)->pMethods->xCheckReservedLock(Own(f), held); },
    .xFileControl = [](sqlite3_file* f, int operation, void* argument) {
      return Own(f)->pMethods->xFileControl(Own(f), operation, argument);
    },
    .xSectorSize = [](sqlite3_file* f) { return Own(f)->pMethods->xSectorSize(Own(f)); },
    .xDeviceCharacteristics = [](sqlite3_file* f) { return Own(f)->pMethods->xDeviceCharacteristics(Own(f)); },
};

/// A database's own file, which notes where SQLite maps the start of its log's index, as other programs share it.
struct DatabaseFile {
  sqlite3_file base;
  sqlite3_file* own;
  std::atomic<const volatile void*> index;
  /// What writes the frames of its log, once a write has begun.
  WriteBehind* log_writes;
};

sqlite3_file* OwnOfDatabase(sqlite3_file* file) { return reinterpret_cast<DatabaseFile*>(file)->own; }

/// The header of a log's index as SQLite keeps it, in the byte order of the machine: twice, the second copy written
/// first, so that a reader that finds both the same has read a whole one.
struct IndexHeader {
  std::uint32_t version;
  std::uint32_t unused;
  std::uint32_t change;
  std::uint8_t is_init;
  std::uint8_t big_endian_checksums;
  std::uint16_t page_size;
  std::uint32_t last_frame;
  std::uint32_t pages;
  std::uint32_t frame_checksum[2];
  std::uint8_t salts[8];
  std::uint32_t checksum[2];
};
static_assert(sizeof(IndexHeader) == 48);

/// A frame of a log, by where it starts in the log, and the salts of the log that it belongs to; none where the offset
/// is negative.
struct Frame {
  sqlite3_int64 offset = -1;
  std::array<std::uint8_t, 8> salts{};

  bool operator==(const Frame&) const = default;
};

/// The only version of the index that there is.
constexpr std::uint32_t kIndexVersion = 3007000;
constexpr sqlite3_int64 kLogHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;

/// The last frame that the log's index holds as committed; none while the index is not mapped, or is being written.
Frame LastCommittedFrame(const DatabaseFile& database) {
  const volatile void* const mapped = database.index.load();
  if (!mapped) return {};
  std::array<IndexHeader, 2> copies;
  const auto* const bytes = static_cast<const volatile unsigned char*>(mapped);
  auto* const into = reinterpret_cast<unsigned char*>(copies.data());
  for (std::size_t i = 0; i < sizeof(IndexHeader); ++i) into[i] = bytes[i];
  // The barrier that SQLite's own readers of the index put between the two copies.
  database.own->pMethods->xShmBarrier(database.own);
  for (std::size_t i = sizeof(IndexHeader); i < sizeof copies; ++i) into[i] = bytes[i];
  if (std::memcmp(&copies[0], &copies[1], sizeof(IndexHeader)) != 0 || copies[0].version != kIndexVersion ||
      copies[0].is_init != 1 || copies[0].last_frame == 0)
    return {};
  const sqlite3_int64 page = copies[0].page_size == 1 ? 65536 : copies[0].page_size;
  Frame last;
  last.offset = kLogHeaderBytes + (copies[0].last_frame - sqlite3_int64{1}) * (kFrameHeaderBytes + page);
  std::memcpy(last.salts.data(), copies[0].salts, last.salts.size());
  return last;
}

int MapIndex(sqlite3_file* file, int region, int bytes, int extend, void volatile** mapped) {
  auto* const database = reinterpret_cast<DatabaseFile*>(file);
  const int code = database->own->pMethods->xShmMap(database->own, region, bytes, extend, mapped);
  if (code == SQLITE_OK && region == 0) database->index.store(*mapped);
  return code;
}

/// SQLite's lock of the log's index that its one writer holds.
constexpr int kWriteLock = 0;

/// Drops the frames of the log that wait to be written as the write lock is given up: a commit has all of its own
/// written as it ends, so that those that wait are of a transaction that was taken back, and the next writer, of this
/// process or another, writes its own frames in their place, which they must not land on after.
int LockIndex(sqlite3_file* file, int offset, int count, int flags) {
  auto* const database = reinterpret_cast<DatabaseFile*>(file);
  if (database->log_writes && flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) && offset <= kWriteLock &&
      kWriteLock < offset + count)
    database->log_writes->Abandon();
  return database->own->pMethods->xShmLock(database->own, offset, count, flags);
}

int UnmapIndex(sqlite3_file* file, int remove) {
  auto* const database = reinterpret_cast<DatabaseFile*>(file);
  database->index.store(nullptr);
  return database->own->pMethods->xShmUnmap(database->own, remove);
}

/// Held while a database's own file takes a lock or closes. SQLite closes a file only once no connection of the process
/// holds a lock on it, as closing any of the process's handles on a file gives up all of its locks there; but it looks
/// before it closes, and another thread's connection to the same file may take its lock in between, which the close
/// then gives up unawares. That connection goes on reading with a lock that no other program sees: the last one to
/// close elsewhere shuts it out, copies the log into the file and removes the log's index, and the reader, still on
/// the old index, is no longer kept from the pages that the next copy writes over. With this held, a lock is taken
/// either before the close looks, which then leaves the handle open, or after the handle is closed.
std::mutex& LockOrCloseOfDatabase() {
  static std::mutex* const held = new std::mutex;
  return *held;
}

int CloseDatabase(sqlite3_file* file) {
  const std::lock_guard hold(LockOrCloseOfDatabase());
  return OwnOfDatabase(file)->pMethods->xClose(OwnOfDatabase(file));
}

int LockDatabase(sqlite3_file* file, int level) {
  const std::lock_guard hold(LockOrCloseOfDatabase());
  return OwnOfDatabase(file)->pMethods->xLock(OwnOfDatabase(file), level);
}

const sqlite3_io_methods kDatabaseMethods = {
    .iVersion = 3,
    .xClose = CloseDatabase,
    .xRead = [](sqlite3_file* f, void* data, int bytes, sqlite3_int64 offset) {
      return OwnOfDatabase(f)->pMethods->xRead(OwnOfDatabase(f), data, bytes, offset);
    },
    .xWrite = [](sqlite3_file* f, const void* data, int bytes, sqlite3_int64 offset) {
      return OwnOfDatabase(f)->pMethods->xWrite(OwnOfDatabase(f), data, bytes, offset);
    },
    .xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return OwnOfDatabase(f)->pMethods->xTruncate(OwnOfDatabase(f), size);
    },
    .xSync = [](sqlite3_file* f, int flags) { return OwnOfDatabase(f)->pMethods->xSync(OwnOfDatabase(f), flags); },
    .xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return OwnOfDatabase(f)->pMethods->xFileSize(OwnOfDatabase(f), size);
    },
    .xLock = LockDatabase,
    .xUnlock = [](sqlite3_file* f, int level) {
      return OwnOfDatabase(f)->pMethods->xUnlock(OwnOfDatabase(f), level);
    },
    .xCheckReservedLock = [](sqlite3_file* f, int* held) {
      return OwnOfDatabase(f)->pMethods->xCheckReservedLock(OwnOfDatabase(f), held);
    },
    .xFileControl = [](sqlite3_file* f, int operation, void* argument) {
      return OwnOfDatabase(f)->pMethods->xFileControl(OwnOfDatabase(f), operation, argument);
    },
    .xSectorSize = [](sqlite3_file* f) { return OwnOfDatabase(f)->pMethods->xSectorSize(OwnOfDatabase(f)); },
    .xDeviceCharacteristics = [](sqlite3_file* f) {
      return OwnOfDatabase(f)->pMethods->xDeviceCharacteristics(OwnOfDatabase(f));
    },
    .xShmMap = MapIndex,
    .xShmLock = LockIndex,
    .xShmBarrier = [](sqlite3_file* f) { OwnOfDatabase(f)->pMethods->xShmBarrier(OwnOfDatabase(f)); },
    .xShmUnmap = UnmapIndex,
    .xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int bytes, void** mapped) {
      return OwnOfDatabase(f)->pMethods->xFetch(OwnOfDatabase(f), offset, bytes, mapped);
    },
    .xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* mapped) {
      return OwnOfDatabase(f)->pMethods->xUnfetch(OwnOfDatabase(f), offset, mapped);
    },
};

int OpenDatabase(sqlite3_vfs* own, const char* name, sqlite3_file* file, int flags, int* flags_out) {
  auto* const database = reinterpret_cast<DatabaseFile*>(file);
  database->base.pMethods = nullptr;
  database->own = reinterpret_cast<sqlite3_file*>(database + 1);
  database->own->pMethods = nullptr;
  new (&database->index) std::atomic<const volatile void*>(nullptr);
  database->log_writes = nullptr;
  const int code = own->xOpen(own, name, database->own, flags, flags_out);
  // SQLite closes a file whose methods are set, also after a failed open. Only SQLite's own files of the version that
  // shares an index are followed.
  if (!database->own->pMethods) return code;
  if (database->own->pMethods->iVersion >= 3) {
    database->base.pMethods = &kDatabaseMethods;
    return code;
  }
  database->own->pMethods->xClose(database->own);
  return own->xOpen(own, name, file, flags, flags_out);
}

/// Has the disk hold the folder of a log that was there as it was opened. SQLite has the disk hold the folder of a log
/// that it may have made once, after the log's first sync, and so in turn with the commit: the log's entry in the
/// folder may be another program's, which never waited for it. A writer has it done on a thread of its own from the
/// start of its write, and the log's first sync then waits for that rather than do it.
class FolderSync {
 public:
  explicit FolderSync(std::string_view log) : folder_(log.substr(0, log.find_last_of('/') + 1)) {}
  FolderSync(const FolderSync&) = delete;
  FolderSync& operator=(const FolderSync&) = delete;
  ~FolderSync() {
    if (thread_.joinable()) thread_.join();
  }

  void Start() {
    const std::lock_guard hold(lock_);
    if (done_ || thread_.joinable()) return;
    // Without a thread, the log's first sync does it as SQLite would.
    try {
      thread_ = std::thread([this] { Sync(); });
    } catch (const std::system_error&) {
    }
  }

  /// Once the log's first sync has ended.
  void Finish() {
    const std::lock_guard hold(lock_);
    if (thread_.joinable()) thread_.join();
    if (!done_) Sync();
  }

 private:
  /// As SQLite does it, which goes on whatever becomes of it.
  void Sync() {
    const int folder = open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
      fdatasync(folder);
      close(folder);
    }
    done_ = true;
  }

  const std::string folder_;
  std::mutex lock_;
  std::thread thread_;
  std::atomic<bool> done_ = false;
};

/// A log opened as it was, which SQLite's own file follows in the same memory.
struct LogFile {
  sqlite3_file base;
  sqlite3_file* own;
  FolderSync* folder;
  /// The database's own file, once a write has begun.
  DatabaseFile* database;
  /// Whether anything was written since the last sync.
  bool written;
  /// The last frame written, for the next sync to make `held`.
  Frame last_written;
  /// The last frame that a sync of this file's had the disk hold, as everything before it.
  Frame held;
  /// What writes the frames, but those of a commit, once a write has begun; none where it could not be made.
  WriteBehind* behind;
  /// Whether the frame being written ends a commit.
  bool ends_commit;
};

/// Waits for the frames given to be written, before the log is read, sized, truncated, synced or closed.
int FinishWrites(sqlite3_file* file) {
  auto* const log = reinterpret_cast<LogFile*>(file);
  return log->behind ? log->behind->Finish() : SQLITE_OK;
}

sqlite3_file* OwnOfLog(sqlite3_file* file) { return reinterpret_cast<LogFile*>(file)->own; }

int CloseLog(sqlite3_file* file) {
  auto* const log = reinterpret_cast<LogFile*>(file);
  if (log->database) log->database->log_writes = nullptr;
  delete std::exchange(log->behind, nullptr);
  delete std::exchange(log->folder, nullptr);
  return log->own->pMethods ? log->own->pMethods->xClose(log->own) : SQLITE_OK;
}

int WriteLog(sqlite3_file* file, const void* data, int bytes, sqlite3_int64 offset) {
  auto* const log = reinterpret_cast<LogFile*>(file);
  log->written = true;
  // The header starts the log afresh; each frame starts with a header of its own, which holds the log's salts.
  if (offset < kLogHeaderBytes) {
    log->last_written = {};
  } else if (bytes == kFrameHeaderBytes && offset > log->last_written.offset) {
    log->last_written.offset = offset;
    std::memcpy(log->last_written.salts.data(), static_cast<const unsigned char*>(data) + 8,
                log->last_written.salts.size());
  }
  // A frame's header gives the size of the database after it where it ends a commit, and 0 elsewhere. The log's own
  // header starts it afresh, so that nothing written before matters.
  if (offset < kLogHeaderBytes) {
    log->ends_commit = false;
    if (log->behind) log->behind->Abandon();
  } else if (bytes == kFrameHeaderBytes) {
    const auto* const header = static_cast<const unsigned char*>(data);
    log->ends_commit = (header[4] | header[5] | header[6] | header[7]) != 0;
  }
  // Only once the write lock's end is known to the database's own file, which drops the frames of a transaction taken
  // back (`LockIndex`).
  if (log->behind && log->database && !log->ends_commit) return log->behind->Write(data, bytes, offset);
  // The last frames of a commit are written at once, after all before them, since SQLite has the log's index hold the
  // commit as soon as they are written, and another connection then reads them from the file.
  if (const int finished = FinishWrites(file); finished != SQLITE_OK) return finished;
  return log->own->pMethods->xWrite(log->own, data, bytes, offset);
}

/// SQLite has the disk hold the log as it begins to copy it into the database, for the frames that another program
/// may have committed without having the disk hold them. Where nothing was written since this file's last sync, and
/// the last committed frame is still the last one that that sync had the disk hold, nobody has committed since, and
/// the disk already holds all that the copy takes: the sync would only wait for the disk's cache to empty, which
/// takes milliseconds while other programs write.
int SyncLog(sqlite3_file* file, int flags) {
  auto* const log = reinterpret_cast<LogFile*>(file);
  if (!log->written && log->held.offset >= 0 && log->database && LastCommittedFrame(*log->database) == log->held)
    return SQLITE_OK;
  if (const int finished = FinishWrites(file); finished != SQLITE_OK) return finished;
  const bool written = std::exchange(log->written, false);
  const Frame last = log->last_written;
  const int code = log->own->pMethods->xSync(log->own, flags);
  if (code != SQLITE_OK) {
    log->written = true;
    return code;
  }
  if (written) log->held = last;
  log->folder->Finish();
  return code;
}

/// A log is read and written, never mapped or shared: its index goes with the database's own file.
const sqlite3_io_methods kLogMethods = {
    .iVersion = 1,
    .xClose = CloseLog,
    .xRead = [](sqlite3_file* f, void* data, int bytes, sqlite3_int64 offset) {
      if (const int finished = FinishWrites(f); finished != SQLITE_OK) return finished;
      return OwnOfLog(f)->pMethods->xRead(OwnOfLog(f), data, bytes, offset);
    },
    .xWrite = WriteLog,
    .xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      auto* const log = reinterpret_cast<LogFile*>(f);
      // Truncated, the log starts afresh.
      if (log->behind) {
        log->behind->Finish();
        log->behind->Abandon();
      }
      log->written = true;
      log->last_written = {};
      return log->own->pMethods->xTruncate(log->own, size);
    },
    .xSync = SyncLog,
    .xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      if (const int finished = FinishWrites(f); finished != SQLITE_OK) return finished;
      return OwnOfLog(f)->pMethods->xFileSize(OwnOfLog(f), size);
    },
    .xLock = [](sqlite3_file* f, int level) { return OwnOfLog(f)->pMethods->xLock(OwnOfLog(f), level); },
    .xUnlock = [](sqlite3_file* f, int level) { return OwnOfLog(f)->pMethods->xUnlock(OwnOfLog(f), level); },
    .xCheckReservedLock = [](sqlite3_file* f, int* held) {
      return OwnOfLog(f)->pMethods->xCheckReservedLock(OwnOfLog(f), held);
    },
    .xFileControl = [](sqlite3_file* f, int operation, void* argument) {
      if (const int finished = FinishWrites(f); finished != SQLITE_OK) return finished;
      return OwnOfLog(f)->pMethods->xFileControl(OwnOfLog(f), operation, argument);
    },
    .xSectorSize = [](sqlite3_file* f) { return OwnOfLog(f)->pMethods->xSectorSize(OwnOfLog(f)); },
    .xDeviceCharacteristics = [](sqlite3_file* f) {
      return OwnOfLog(f)->pMethods->xDeviceCharacteristics(OwnOfLog(f));
    },
};

/// Opens a log that is there without leave to make it, so that SQLite's own file leaves its folder to the log; one that
/// is not there is opened as SQLite opens it, and SQLite has the disk hold its folder itself.
int OpenLog(sqlite3_vfs* own, const char* name, sqlite3_file* file, int flags, int* flags_out) {
  auto* const log = reinterpret_cast<LogFile*>(file);
  log->base.pMethods = nullptr;
  log->folder = nullptr;
  log->database = nullptr;
  log->behind = nullptr;
  log->ends_commit = false;
  log->written = false;
  new (&log->last_written) Frame;
  new (&log->held) Frame;
  log->own = reinterpret_cast<sqlite3_file*>(log + 1);
  log->own->pMethods = nullptr;
  const int code = own->xOpen(own, name, log->own, flags & ~SQLITE_OPEN_CREATE, flags_out);
  if (code == SQLITE_OK && name) {
    log->folder = new FolderSync(name);
    log->behind = new (std::nothrow) WriteBehind(log->own);
    log->base.pMethods = &kLogMethods;
    return SQLITE_OK;
  }
  if (log->own->pMethods) log->own->pMethods->xClose(log->own);
  log->own->pMethods = nullptr;
  return own->xOpen(own, name, file, flags, flags_out);
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* flags_out) {
  sqlite3_vfs* const own = Own(vfs);
  if ((flags & SQLITE_OPEN_WAL) != 0 && (flags & SQLITE_OPEN_CREATE) != 0)
    return OpenLog(own, name, file, flags, flags_out);
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) return OpenDatabase(own, name, file, flags, flags_out);
  if ((flags & kJournalsKeptInMemory) == 0) return own->xOpen(own, name, file, flags, flags_out);
  auto* const journal = reinterpret_cast<PiecewiseFile*>(file);
  journal->base.pMethods = nullptr;
  journal->own = reinterpret_cast<sqlite3_file*>(journal + 1);
  const int code = own->xOpen(own, name, journal->own, flags, flags_out);
  // SQLite closes a file whose methods are set, also after a failed open.
  if (code == SQLITE_OK || journal->own->pMethods) journal->base.pMethods = &kMethods;
  return code;
}

sqlite3_vfs MakeVfs(sqlite3_vfs* own) {
  sqlite3_vfs vfs = *own;
  const std::size_t wrapper = std::max({sizeof(PiecewiseFile), sizeof(LogFile), sizeof(DatabaseFile)});
  vfs.szOsFile = static_cast<int>(wrapper) + own->szOsFile;
  vfs.pNext = nullptr;
  vfs.zName = kName;
  vfs.pAppData = own;
  vfs.xOpen = Open;
  vfs.xDelete = [](sqlite3_vfs* v, const char* name, int sync) {
    return IsLogToKeep(name) && EmptyLog(name) ? SQLITE_OK : Own(v)->xDelete(Own(v), name, sync);
  };
  vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* result) {
    return Own(v)->xAccess(Own(v), name, flags, result);
  };
  vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
    return Own(v)->xFullPathname(Own(v), name, size, out);
  };
  vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) { return Own(v)->xDlOpen(Own(v), name); };
  vfs.xDlError = [](sqlite3_vfs* v, int size, char* out) { Own(v)->xDlError(Own(v), size, out); };
  vfs.xDlSym = [](sqlite3_vfs* v, void* library, const char* symbol) {
    return Own(v)->xDlSym(Own(v), library, symbol);
  };
  vfs.xDlClose = [](sqlite3_vfs* v, void* library) { Own(v)->xDlClose(Own(v), library); };
  vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out) { return Own(v)->xRandomness(Own(v), size, out); };
  vfs.xSleep = [](sqlite3_vfs* v, int microseconds) { return Own(v)->xSleep(Own(v), microseconds); };
  vfs.xCurrentTime = [](sqlite3_vfs* v, double* now) { return Own(v)->xCurrentTime(Own(v), now); };
  vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out) { return Own(v)->xGetLastError(Own(v), size, out); };
  if (own->iVersion >= 2 && own->xCurrentTimeInt64)
    vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* now) { return Own(v)->xCurrentTimeInt64(Own(v), now); };
  // Calls to the system are the own files' to set, which these files are.
  if (own->iVersion >= 3) {
    vfs.xSetSystemCall = [](sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr call) {
      return Own(v)->xSetSystemCall(Own(v), name, call);
    };
    vfs.xGetSystemCall = [](sqlite3_vfs* v, const char* name) { return Own(v)->xGetSystemCall(Own(v), name); };
    vfs.xNextSystemCall = [](sqlite3_vfs* v, const char* name) { return Own(v)->xNextSystemCall(Own(v), name); };
  }
  return vfs;
}

}  // namespace

void PrepareLogForWriting(sqlite3* database) {
  sqlite3_file* log = nullptr;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(database, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
      log->pMethods != &kLogMethods)
    return;
  auto* const kept = reinterpret_cast<LogFile*>(log);
  if (sqlite3_file_control(database, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
      file->pMethods == &kDatabaseMethods) {
    kept->database = reinterpret_cast<DatabaseFile*>(file);
    kept->database->log_writes = kept->behind;
  }
  kept->folder->Start();
}

const char* PiecewiseWritesVfs() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    static sqlite3_vfs vfs = MakeVfs(sqlite3_vfs_find(nullptr));
    sqlite3_vfs_register(&vfs, 0);
  });
  return kName;
}

}  // namespace trellion::gdb
