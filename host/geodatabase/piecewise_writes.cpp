#include "host/geodatabase/piecewise_writes.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "host/geodatabase/kept_log.h"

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
};

sqlite3_file* OwnOfLog(sqlite3_file* file) { return reinterpret_cast<LogFile*>(file)->own; }

int CloseLog(sqlite3_file* file) {
  auto* const log = reinterpret_cast<LogFile*>(file);
  delete std::exchange(log->folder, nullptr);
  return log->own->pMethods ? log->own->pMethods->xClose(log->own) : SQLITE_OK;
}

int SyncLog(sqlite3_file* file, int flags) {
  auto* const log = reinterpret_cast<LogFile*>(file);
  const int code = log->own->pMethods->xSync(log->own, flags);
  if (code == SQLITE_OK) log->folder->Finish();
  return code;
}

/// A log is read and written, never mapped or shared: its index goes with the database's own file.
const sqlite3_io_methods kLogMethods = {
    .iVersion = 1,
    .xClose = CloseLog,
    .xRead = [](sqlite3_file* f, void* data, int bytes, sqlite3_int64 offset) {
      return OwnOfLog(f)->pMethods->xRead(OwnOfLog(f), data, bytes, offset);
    },
    .xWrite = [](sqlite3_file* f, const void* data, int bytes, sqlite3_int64 offset) {
      return OwnOfLog(f)->pMethods->xWrite(OwnOfLog(f), data, bytes, offset);
    },
    .xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return OwnOfLog(f)->pMethods->xTruncate(OwnOfLog(f), size);
    },
    .xSync = SyncLog,
    .xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return OwnOfLog(f)->pMethods->xFileSize(OwnOfLog(f), size);
    },
    .xLock = [](sqlite3_file* f, int level) { return OwnOfLog(f)->pMethods->xLock(OwnOfLog(f), level); },
    .xUnlock = [](sqlite3_file* f, int level) { return OwnOfLog(f)->pMethods->xUnlock(OwnOfLog(f), level); },
    .xCheckReservedLock = [](sqlite3_file* f, int* held) {
      return OwnOfLog(f)->pMethods->xCheckReservedLock(OwnOfLog(f), held);
    },
    .xFileControl = [](sqlite3_file* f, int operation, void* argument) {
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
  log->own = reinterpret_cast<sqlite3_file*>(log + 1);
  log->own->pMethods = nullptr;
  const int code = own->xOpen(own, name, log->own, flags & ~SQLITE_OPEN_CREATE, flags_out);
  if (code == SQLITE_OK && name) {
    log->folder = new FolderSync(name);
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
  vfs.szOsFile = static_cast<int>(std::max(sizeof(PiecewiseFile), sizeof(LogFile))) + own->szOsFile;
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

void StartSyncingLogFolder(sqlite3* database) {
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(database, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
      log->pMethods != &kLogMethods)
    return;
  reinterpret_cast<LogFile*>(log)->folder->Start();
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
