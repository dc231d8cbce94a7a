#include "host/geodatabase/sqlite.h"

#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/api/tables.h"
#include "host/geodatabase/background_sync.h"
#include "host/geodatabase/batch_writer.h"
#include "host/geodatabase/geometry_functions.h"
#include "host/geodatabase/kept_log.h"
#include "host/geodatabase/piecewise_writes.h"
#include "host/geodatabase/row_image.h"
#include "host/geodatabase/row_source.h"
#include "host/geodatabase/sqlite_memory.h"
#include "platform/cancel.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/scope_exit.h"

namespace trellion::gdb {
namespace {

/// A query asks at each step of SQLite's machine whether the command was cancelled: a step may take seconds, as
/// randomblob(1000000000) does, and asking costs an atomic read.
constexpr int kStepsBetweenCancelChecks = 1;

int InterruptWhenCancelled(void* tracker) { return IsCancelled(static_cast<ITrackCancel*>(tracker)) ? 1 : 0; }

/// Set when the user cancelled a wait for another writer, which then counts as a cancel and not as a failure.
thread_local bool wait_was_cancelled = false;
/// Set when a wait for another writer lasted as long as it may; SQLite also tells as busy of a write that it cannot
/// wait for, as one whose read another writer has made stale.
thread_local bool wait_gave_up = false;

/// A savepoint keeps the pages that it changes as they were, to undo them. By itself SQLite keeps only 64 KB of them in
/// memory, two pages of 32 KB, and the rest in a temporary file: making one table, which a layer does a dozen times,
/// changes about ten pages, and writing them out and reading them back costs more than the table itself. So a savepoint
/// keeps up to 8 MB in memory; whatever it keeps beyond that still goes to the file, moved there in one write that the
/// connections' files take in pieces.
constexpr int kSavepointBytesInMemory = 8 << 20;

/// How much of a database's file SQLite reads through a mapping of it, in place of copying each page that it reads into
/// memory of its own: a small command's reads, most of them the schema and the catalog as the geodatabase opens, then
/// take no call to the system each and are not copied. Writes still go through calls of their own. The pages that it
/// maps stay with the process until the database closes, where those in memory of its own are let go of as a large
/// read ends, so only the start of the file is mapped: the example town's geodatabase with 17 layers takes 8 MB. Each
/// geodatabase that a command opens counts that much more at its peak: with 32 MB, a dissolve of a million streets,
/// which opens three, peaked 64 MB higher.
constexpr sqlite3_int64 kMappedBytes = sqlite3_int64{8} << 20;
/// A file of up to this much as it opens is mapped whole, as far as it was then: the tables of the newest layers lie at
/// its end, and a solve of a route in a workspace of 37 layers, 18 MB, read 22 pages of 32 KB there one call at a time,
/// each into memory that the system handed out anew, 8 first touches a page. A file that is larger as it opens, as
/// those of the large commands are, and one made by the command, which starts small, keep the 8 MB above.
constexpr sqlite3_int64 kMappedWholeUpTo = sqlite3_int64{32} << 20;

/// SQLite otherwise keeps totals of the memory that it holds, which nothing here reads, under a lock of its own that it
/// takes for each block that it allocates or frees: making a layer in a geodatabase of thirty layers, most of them as
/// its schema is read, does so some thirty thousand times.
void ConfigureSqlite() {
  static std::once_flag configured;
  // Fails, changing nothing, when SQLite was started before, as by another library in the process.
  std::call_once(configured, [] {
    UseSmallBlocksForSqlite();
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kSavepointBytesInMemory);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_config(SQLITE_CONFIG_MMAP_SIZE, kMappedBytes, kMappedWholeUpTo);
    // A cache takes its pages as it needs them, rather than twenty at once as it first reads: the schema that takes
    // each image of a batch is opened anew for it, and freeing its 650 KB had the writer's thread give them back.
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  });
}

/// Maps the whole of a file that is small as it opens (above). The size is asked of the folder, as a handle of its own
/// on the file would give up SQLite's locks on it as it closed.
void MapWholeWhenSmall(sqlite3* database, const std::string& file) {
  struct stat status{};
  if (stat(file.c_str(), &status) != 0 || status.st_size <= kMappedBytes || status.st_size > kMappedWholeUpTo) return;
  const std::string pragma = "PRAGMA mmap_size = " + std::to_string(status.st_size);
  sqlite3_exec(database, pragma.c_str(), nullptr, nullptr, nullptr);
}

String PlaceOf(sqlite3* database) {
  const char* const file = sqlite3_db_filename(database, "main");
  return file && *file ? Concat(u"\"", ParentPath(FromUtf8(file)), u"\"") : u"the data in memory";
}

/// What the closing of connections had to say, kept to the very end: a connection may close as the process ends, after
/// the objects of this file would have been destroyed.
struct SaveWarnings {
  std::mutex lock;
  /// Each database's file, and SQLite's reason.
  std::vector<std::pair<std::string, String>> warnings;
};

SaveWarnings& TheSaveWarnings() {
  static SaveWarnings* const kept = new SaveWarnings;
  return *kept;
}

/// SQLite's own measure: a commit that leaves the log at least this long copies it into the file.
constexpr int kFramesBeforeCopy = 1000;
/// While the log is copied into the file, the disk is told to hold the copy this often.
constexpr std::chrono::milliseconds kSyncPeriodWhileCopying{10};
/// A log of fewer frames, a few megabytes, is copied before the first of those syncs would start.
constexpr int kFramesWorthSyncing = 256;

/// The pages that a connection keeps in memory while it appends batches whole, in KiB: with 4 MB, the commit of a
/// service area's lines wrote 3 MB more to the log as it began, and waited for the disk to hold them.
constexpr std::int64_t kKibWhileAppending = 1024;

/// The first of the locks of the log's index, which a connection holds to write to the log.
constexpr int kLogWriteLock = 0;

/// The log's write lock, taken through SQLite's own handle on the database as its writers take it, so that it counts
/// against every other connection, in this process or another; not taken where another connection holds it.
class LogWriteLock {
 public:
  explicit LogWriteLock(sqlite3* database) {
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(database, "main", SQLITE_FCNTL_FILE_POINTER, &handle) == SQLITE_OK && handle &&
        handle->pMethods && handle->pMethods->iVersion >= 2 && handle->pMethods->xShmLock &&
        handle->pMethods->xShmLock(handle, kLogWriteLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK)
      handle_ = handle;
  }
  LogWriteLock(const LogWriteLock&) = delete;
  LogWriteLock& operator=(const LogWriteLock&) = delete;
  ~LogWriteLock() {
    if (handle_) handle_->pMethods->xShmLock(handle_, kLogWriteLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
  }

  bool IsHeld() const { return handle_ != nullptr; }

 private:
  sqlite3_file* handle_ = nullptr;
};

/// Copies what the log holds into the file, as far as no reader still needs the log, and only while no other
/// connection writes; else it leaves the copy to that writer, or to the last connection to close, and tells of that as
/// SQLite does of a copy that a writer keeps out. SQLite's copy reads the log's header before it looks at what it may
/// copy, and another connection's write may start the log afresh in between, once the log has been copied whole: the
/// copy then takes the new log for the old, and copies its frames, or counts them as copied, over pages that readers
/// read from the file, who find it malformed or read a table part old and part new. While the copy holds the log's
/// write lock, nobody starts the log afresh.
///
/// The copy ends with a sync of the file, which would otherwise wait for the whole copy to reach the disk: a long one,
/// of at least `frames`, is synced as it is made, through SQLite's own handle on the file, since closing another would
/// give up the locks that SQLite holds on it. The size of the log's file tells nothing of that, as the log is kept and
/// written over.
///
/// Meanwhile, a thread gives back to the system the memory that the batches of a large write kept for the next rows,
/// some 60 MB, since a write that long mostly ends a command: the system would otherwise take it back only as the
/// process ends, after the copy, in some 10 ms. Should another large write follow, its batches take new memory.
int CopyLog(sqlite3* database, int frames, int* in_log, int* copied) {
  const LogWriteLock writing(database);
  if (!writing.IsHeld()) return SQLITE_BUSY;
  const char* const file = sqlite3_db_filename(database, "main");
  sqlite3_file* handle = nullptr;
  std::optional<BackgroundSync> sync;
  std::jthread giving_back;
  if (file && *file && frames >= kFramesWorthSyncing &&
      sqlite3_file_control(database, "main", SQLITE_FCNTL_FILE_POINTER, &handle) == SQLITE_OK && handle &&
      handle->pMethods) {
    sync.emplace([handle] { handle->pMethods->xSync(handle, SQLITE_SYNC_NORMAL); });
    sync->Repeat(kSyncPeriodWhileCopying);
    giving_back = std::jthread(ValueRows::GiveBackSpares);
  }
  return sqlite3_wal_checkpoint_v2(database, "main", SQLITE_CHECKPOINT_PASSIVE, in_log, copied);
}

/// How long the file of the database's log is; 0 where there is none.
std::int64_t LogBytes(sqlite3* database) {
  const char* const file = sqlite3_db_filename(database, "main");
  struct stat held {};
  return file && *file && stat((std::string(file) + "-wal").c_str(), &held) == 0 ? held.st_size : 0;
}

/// In place of SQLite's own, which copies the log in the same way but with one sync at the end. Keeps in `log` how
/// long the log is where this leaves it uncopied, for the copy that the connection makes as it closes, and how long
/// its file is now that the commit holds all that it has grown by.
int CopyLogWhenLong(void* log, sqlite3* database, const char*, int frames) {
  int in_log = frames, copied = 0;
  if (frames >= kFramesBeforeCopy) CopyLog(database, frames, &in_log, &copied);
  auto* const state = static_cast<Connection::LogState*>(log);
  state->frames_to_copy.store(copied >= in_log ? 0 : in_log);
  state->committed_bytes.store(LogBytes(database));
  state->wrote.store(true);
  return SQLITE_OK;
}

/// The last connection to close copies the log into the file, and empties the log once that is on the disk. When the
/// copy fails, as on a full disk, the log stays and keeps the changes: the file alone lacks them, and says so nowhere.
void CopyLogBeforeClosing(sqlite3* database, int frames) {
  const char* const file = sqlite3_db_filename(database, "main");
  if (!file || !*file || sqlite3_db_readonly(database, "main") != 0) return;
  int in_log = 0, copied = 0;
  const int code = CopyLog(database, frames, &in_log, &copied);
  // Busy while another connection writes, and short of the log while one reads: that one copies it as it closes.
  if (code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED) return;
  // A log that holds nothing, as one made by a command that only read and found the disk full, keeps no changes.
  if (!LogMayHoldFrames((std::string(file) + "-wal").c_str())) return;
  SaveWarnings& said = TheSaveWarnings();
  const std::lock_guard hold(said.lock);
  said.warnings.emplace_back(file, FromUtf8(sqlite3_errstr(code)));
}

/// Whether this process cannot change the database, or cannot write beside it, where its log is kept.
bool CannotBeChanged(StringView file) { return IsReadOnly(file) || IsReadOnly(ParentPath(file)); }

/// Within this much of a limit, a write that failed found no room, whatever SQLite made of it.
constexpr std::int64_t kNoRoom = 64 * 1024;

bool NearsSizeLimit(const std::string& file) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  return std::ranges::any_of(std::initializer_list<std::string>{file, file + "-wal"}, [&](const std::string& path) {
    struct stat held {};
    return stat(path.c_str(), &held) == 0 && held.st_size + kNoRoom > static_cast<std::int64_t>(limit.rlim_cur);
  });
}

bool DiskHasNoRoom(const std::string& file) {
  struct statvfs disk {};
  return statvfs(file.c_str(), &disk) == 0 &&
         static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize) < kNoRoom;
}

/// Whether the most pages that the database may hold take more than the disk could give it, so that a write refused
/// as full found the disk full rather than that limit. SQLite undoes what the write had grown, and so frees its room,
/// before the failure is looked at.
bool LimitExceedsDisk(sqlite3* database, const std::string& file) {
  sqlite3_stmt* most = nullptr;
  const bool read = sqlite3_prepare_v2(database, "SELECT max_page_count * page_size FROM pragma_max_page_count(), "
                                                 "pragma_page_size()", -1, &most, nullptr) == SQLITE_OK &&
                    sqlite3_step(most) == SQLITE_ROW;
  const std::int64_t limit = read ? sqlite3_column_int64(most, 0) : 0;
  sqlite3_finalize(most);
  struct stat held {};
  struct statvfs disk {};
  if (!read || stat(file.c_str(), &held) != 0 || statvfs(file.c_str(), &disk) != 0) return false;
  return limit > held.st_size + static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
}

/// What the log writes before each page.
constexpr std::int64_t kLogFrameHeaderBytes = 24;

/// Writes the changed pages that the cache holds to the log, as the commit would, and waits until the log's file holds
/// them, as its frames beyond a transaction's first megabyte are written behind. SQLITE_OK, or a write's failure.
int WriteChangedPagesToLog(sqlite3* database) {
  if (const int flushed = sqlite3_db_cacheflush(database); flushed != SQLITE_OK) return flushed;
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(database, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
    return SQLITE_OK;
  sqlite3_int64 size = 0;
  return log->pMethods->xFileSize(log, &size);
}

/// Why a write found no room, in the words that a write of any other file uses, or empty where it did not: SQLite
/// tells of that as "database or disk is full", also where only the database is, or of a file grown past its limit as
/// "disk I/O error".
StringView NoRoomReason(sqlite3* database) {
  const int code = sqlite3_errcode(database) & 0xff;
  const char* const file = sqlite3_db_filename(database, "main");
  if ((code != SQLITE_FULL && code != SQLITE_IOERR) || !file || !*file) return {};
  const int reason = sqlite3_system_errno(database);
  if (reason == EFBIG || NearsSizeLimit(file)) return trellion::NoRoomReason(EFBIG);
  if (reason == ENOSPC || reason == EDQUOT || DiskHasNoRoom(file) ||
      (code == SQLITE_FULL && LimitExceedsDisk(database, file)))
    return trellion::NoRoomReason(ENOSPC);
  // With room on the disk and within the limit on files, what is full is the database's own limit on its pages.
  if (code == SQLITE_FULL) return u"the database reached the most pages that it may hold, though the disk has room";
  return {};
}

/// The table whose rows this thread is writing, as the schema names it; none outside a `WritingInto`.
thread_local const std::string* writing_into = nullptr;

/// What a failed write was saving, for its message: the changes that the connection names, in the workspace.
String SavedChanges(const Connection* connection, StringView place) {
  const String changes = connection ? connection->NamedChanges() : String();
  return changes.empty() ? String(place) : Concat(changes, u" in ", place);
}

/// What a write that found no room was writing, for its message, in the workspace: the table whose rows this thread
/// writes, else those whose rows the transaction changes, as a commit writes them; a dataset whose definition alone
/// changes takes a line of the catalog, and is named only where no rows change.
String WrittenChanges(const Connection* connection, StringView place) {
  if (!connection) return String(place);
  if (const String written = writing_into ? connection->NameOfChangedTable(*writing_into) : String(); !written.empty())
    return Concat(u"\"", written, u"\" in ", place);
  const String rows = connection->NamedRowChanges();
  return rows.empty() ? SavedChanges(connection, place) : Concat(rows, u" in ", place);
}

HRESULT LastFailure(sqlite3* database, const Connection* connection) {
  const int code = sqlite3_errcode(database);
  const String place = PlaceOf(database);
  if (code == SQLITE_BUSY) {
    const bool waited = std::exchange(wait_gave_up, false);
    return std::exchange(wait_was_cancelled, false) ? E_ABORT : InUseFailure(place, waited);
  }
  if ((code & 0xff) == SQLITE_READONLY) return ReadOnlyFailure(place);
  if (const StringView no_room = NoRoomReason(database); !no_room.empty()) {
    // How much the write would have needed is not known, as it stopped where it found no room, but it was more than
    // what was free as it began, which the write has given back by now.
    const std::int64_t free = connection ? connection->FreeAsBegun() : -1;
    const String reason =
        no_room == trellion::NoRoomReason(ENOSPC) && free >= 0 ? DiskFullBeyond(free) : String(no_room);
    return Failure(E_FAIL, Format(u"Cannot write %s: %s.", WrittenChanges(connection, place), reason));
  }
  return Failure(code == SQLITE_NOMEM ? E_OUTOFMEMORY : E_FAIL,
                 Format(u"Cannot read or write %s: %s.", place, FromUtf8(sqlite3_errmsg(database))));
}

/// Whether a step failed for what the statement computes, as a function does that is given what it cannot take or
/// that makes a value beyond the most bytes of one, rather than for the database or its file.
bool IsFailureOfAnExpression(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_ERROR || primary == SQLITE_TOOBIG || primary == SQLITE_MISMATCH || primary == SQLITE_RANGE;
}

HRESULT WhereClauseFailure(StringView where, sqlite3* database) {
  return Failure(E_INVALIDARG, Format(u"The where clause \"%s\" failed as the rows were read: %s.", where,
                                      FromUtf8(sqlite3_errmsg(database))));
}

int CompareTexts(void*, int a_bytes, const void* a, int b_bytes, const void* b) {
  return CompareIgnoringCase({static_cast<const char16_t*>(a), static_cast<std::size_t>(a_bytes) / 2},
                             {static_cast<const char16_t*>(b), static_cast<std::size_t>(b_bytes) / 2});
}

/// As a URI, whose reserved characters are escaped.
std::string ImmutableUri(StringView path) {
  std::string uri = "file:";
  for (const char byte : ToUtf8(path)) {
    if (byte == '%' || byte == '?' || byte == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(byte));
      uri += escaped;
    } else {
      uri += byte;
    }
  }
  return uri + "?immutable=1";
}

/// What a statement, or any of a script's, may do to the schema, by the words that it holds, as SQL does, in any case.
struct SchemaWords {
  /// It may make what a statement that was prepared before it could not name.
  bool adds = false;
  /// It may also take away what a statement that was prepared before it names, or change what that is. What is made is
  /// only added: a statement prepared before names what it named.
  bool takes = false;

  bool MayChange() const { return adds || takes; }
};

/// Reads the text once, as each statement that is prepared asks both.
SchemaWords FindSchemaWords(std::string_view sql) {
  const auto holds_at = [&](std::size_t start, std::string_view word) {
    return sql.size() - start >= word.size() && std::equal(word.begin(), word.end(), sql.begin() + start,
                                                           [](char w, char s) { return (s & ~0x20) == w; });
  };
  SchemaWords found;
  for (std::size_t start = 0; start < sql.size() && !found.takes; ++start) {
    switch (sql[start] & ~0x20) {
      case 'C':
        found.adds = found.adds || holds_at(start, "CREATE");
        break;
      case 'D':
        found.takes = holds_at(start, "DROP");
        break;
      case 'A':
        found.takes = holds_at(start, "ALTER");
        break;
      case 'R':
        found.takes = holds_at(start, "ROLLBACK");
        break;
      default:
        break;
    }
  }
  return found;
}

/// SQLite reads a null pointer as a null value.
const char* Start(std::string_view bytes) { return bytes.empty() ? "" : bytes.data(); }

}  // namespace

/// The statements of a connection that have been run and are no longer held, by their text. A command runs the same few
/// statements hundreds of times, and preparing one takes longer than running it. Whatever may have changed the schema
/// empties it, so that a statement taken from it reads the schema just as a newly prepared one would.
class StatementCache {
 public:
  static constexpr std::size_t kMostKept = 128;

  /// Null when none is kept.
  sqlite3_stmt* Take(std::string_view sql) {
    const std::lock_guard lock(mutex_);
    const auto found = kept_.find(std::string(sql));
    if (found == kept_.end()) return nullptr;
    sqlite3_stmt* const statement = found->second;
    kept_.erase(found);
    return statement;
  }

  void Keep(sqlite3_stmt* statement, std::uint64_t schema) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const std::lock_guard lock(mutex_);
    if (schema != schema_ || kept_.size() >= kMostKept) {
      sqlite3_finalize(statement);
      return;
    }
    kept_.emplace(sqlite3_sql(statement), statement);
  }

  /// What was prepared until now is not kept.
  void Forget() {
    const std::lock_guard lock(mutex_);
    ++schema_;
    for (const auto& [sql, statement] : kept_) sqlite3_finalize(statement);
    kept_.clear();
  }

  std::uint64_t Schema() {
    const std::lock_guard lock(mutex_);
    return schema_;
  }

 private:
  std::mutex mutex_;
  std::uint64_t schema_ = 0;
  std::unordered_multimap<std::string, sqlite3_stmt*> kept_;
};

void Statement::Finalize::operator()(sqlite3_stmt* statement) const {
  if (const std::shared_ptr<StatementCache> kept = cache.lock()) return kept->Keep(statement, schema);
  sqlite3_finalize(statement);
}

void Statement::Bind(int parameter, std::nullptr_t) { KeepBindFailure(sqlite3_bind_null(statement_.get(), parameter)); }

void Statement::Bind(int parameter, std::int64_t value) {
  KeepBindFailure(sqlite3_bind_int64(statement_.get(), parameter, value));
}

void Statement::Bind(int parameter, double value) {
  KeepBindFailure(sqlite3_bind_double(statement_.get(), parameter, value));
}

void Statement::Bind(int parameter, std::string_view utf8) {
  KeepBindFailure(
      sqlite3_bind_text64(statement_.get(), parameter, Start(utf8), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::Bind(int parameter, Blob blob) {
  KeepBindFailure(
      sqlite3_bind_blob64(statement_.get(), parameter, Start(blob.bytes), blob.bytes.size(), SQLITE_TRANSIENT));
}

void Statement::Bind(int parameter, const RowSource& rows) {
  KeepBindFailure(sqlite3_bind_pointer(statement_.get(), parameter, const_cast<RowSource*>(&rows),
                                       RowSourcePointerType(), nullptr));
}

void Statement::BindKept(int parameter, std::string_view bytes, bool is_blob) {
  if (is_blob) {
    KeepBindFailure(sqlite3_bind_blob64(statement_.get(), parameter, Start(bytes), bytes.size(), SQLITE_STATIC));
  } else {
    KeepBindFailure(
        sqlite3_bind_text64(statement_.get(), parameter, Start(bytes), bytes.size(), SQLITE_STATIC, SQLITE_UTF8));
  }
}

void Statement::KeepBindFailure(int code) {
  if (bind_failure_ == SQLITE_OK) bind_failure_ = code;
}

HRESULT Statement::TakeBindFailure() {
  const int code = std::exchange(bind_failure_, SQLITE_OK);
  if (code == SQLITE_OK) return S_OK;
  sqlite3* const database = sqlite3_db_handle(statement_.get());
  sqlite3_reset(statement_.get());
  if (code == SQLITE_TOOBIG) {
    return Failure(E_INVALIDARG, Format(u"Cannot write %s: a value is larger than the %d bytes that a field may hold.",
                                        PlaceOf(database), sqlite3_limit(database, SQLITE_LIMIT_LENGTH, -1)));
  }
  return Failure(code == SQLITE_NOMEM ? E_OUTOFMEMORY : E_FAIL,
                 Format(u"Cannot write %s: %s.", PlaceOf(database), FromUtf8(sqlite3_errstr(code))));
}

HRESULT Statement::Step() {
  RETURN_IF_FAILED(TakeBindFailure());
  if (connection_) connection_->Drain();
  if (connection_ && !sqlite3_stmt_readonly(statement_.get()))
    connection_->may_have_changed_.store(true, std::memory_order_relaxed);
  sqlite3* const database = sqlite3_db_handle(statement_.get());
  ITrackCancel* const tracker =
      stops_when_cancelled_ && sqlite3_stmt_readonly(statement_.get()) ? UntrackedWorkScope::Tracker() : nullptr;
  if (tracker) sqlite3_progress_handler(database, kStepsBetweenCancelChecks, InterruptWhenCancelled, tracker);
  const int code = sqlite3_step(statement_.get());
  if (tracker) sqlite3_progress_handler(database, 0, nullptr, nullptr);
  if (code == SQLITE_ROW) return S_OK;
  const HRESULT result = code == SQLITE_DONE        ? S_FALSE
                         : code == SQLITE_INTERRUPT ? Failure(E_ABORT, u"The query was cancelled.")
                         : !where_.empty() && IsFailureOfAnExpression(code) ? WhereClauseFailure(where_, database)
                                                                            : LastFailure(database, connection_);
  Reset();
  // A failure may have taken back the transaction, and with it a change to the schema.
  if (FAILED(result) && connection_) connection_->cache_->Forget();
  return result;
}

// Holding the connection's lock keeps the caller's thread from replacing the message of a failure, and makes the
// locks that each call takes cheap.
Statement::ConnectionHold::ConnectionHold(Statement& statement)
    : database_(sqlite3_db_handle(statement.statement_.get())) {
  sqlite3_mutex_enter(sqlite3_db_mutex(database_));
}

Statement::ConnectionHold::~ConnectionHold() { sqlite3_mutex_leave(sqlite3_db_mutex(database_)); }

HRESULT Statement::StepHeld() {
  RETURN_IF_FAILED(TakeBindFailure());
  if (connection_) connection_->may_have_changed_.store(true, std::memory_order_relaxed);
  const int code = sqlite3_step(statement_.get());
  const HRESULT result =
      code == SQLITE_ROW || code == SQLITE_DONE ? S_OK : LastFailure(sqlite3_db_handle(statement_.get()), connection_);
  sqlite3_reset(statement_.get());
  return result;
}

void Statement::Reset() { sqlite3_reset(statement_.get()); }

bool Statement::IsRunning() const { return sqlite3_stmt_busy(statement_.get()) != 0; }

bool Statement::IsNull(int column) const { return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL; }

bool Statement::IsInteger(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_INTEGER;
}

bool Statement::IsReal(int column) const { return sqlite3_column_type(statement_.get(), column) == SQLITE_FLOAT; }

std::int64_t Statement::Integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

double Statement::Real(int column) const { return sqlite3_column_double(statement_.get(), column); }

std::string_view Statement::Bytes(int column) const {
  const auto* const bytes = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column))};
}

void Connection::Close::operator()(sqlite3* database) const {
  // Only a connection that wrote copies the log as it closes, as far as the readers let it. One that only read leaves
  // the copy to the writer, or, where it is the last connection, to SQLite itself, which copies the log only once it
  // has shut out every other connection: no copy then runs beside another program's write, which may be starting the
  // log afresh as the copy ends.
  if (log->wrote.load()) CopyLogBeforeClosing(database, log->frames_to_copy.load());
  // A log grown by a write that never committed is removed rather than kept, which gives back the room that it took:
  // on a full disk, that is what the failed write found missing. So is one that SQLite made for a connection that
  // only read, as of a database that it then found damaged: the folder stays as it was.
  std::optional<KeepingLogs> kept;
  const std::int64_t committed = log->committed_bytes.load();
  if (LogBytes(database) <= committed && (log->was_there || committed > 0)) kept.emplace();
  sqlite3_close_v2(database);
}

StringArray TakeSaveWarnings() {
  SaveWarnings& said = TheSaveWarnings();
  const std::lock_guard hold(said.lock);
  StringArray warnings;
  for (const auto& [file, reason] : std::exchange(said.warnings, {})) {
    const String path = FromUtf8(file);
    warnings.push_back(
        Format(u"The changes are saved in the log \"%s-wal\", but could not be copied into \"%s\" beside it (%s). Keep "
               u"that file with the geodatabase, and copy or move them only together: the next command that opens the "
               u"geodatabase with room on the disk copies the changes in.",
               path, path, reason));
  }
  return warnings;
}

std::optional<String> TakeSaveWarning(const std::string& file) {
  SaveWarnings& said = TheSaveWarnings();
  const std::lock_guard hold(said.lock);
  const auto found = std::ranges::find(said.warnings, file, &std::pair<std::string, String>::first);
  if (found == said.warnings.end()) return std::nullopt;
  String reason = std::move(found->second);
  said.warnings.erase(found);
  return reason;
}

Connection::Connection() : cache_(std::make_shared<StatementCache>()) {}

Connection::~Connection() {
  writer_.reset();  // Its thread may be hurrying the log.
  CloseLog();
  cache_->Forget();
}

HRESULT Connection::Open(StringView path, bool create, bool read_only) {
  Drain();
  // A database that this process cannot change, with no log beside it that holds frames, is read as it stands: opened
  // as usual, SQLite would leave the log and its index behind where the folder can be written, and fail to read where
  // it cannot. A log that holds frames is another program's, which is writing, and is read through; one that is kept
  // empty holds nothing that the database lacks.
  const bool as_it_stands =
      !path.empty() && !create && CannotBeChanged(path) && !LogMayHoldFrames(ToUtf8(Concat(path, u"-wal")).c_str());
  RETURN_IF_FAILED(OpenFile(path, create, read_only || as_it_stands, as_it_stands));
  if (path.empty() || as_it_stands) return S_OK;
  const std::string file = ToUtf8(path);
  for (bool gave_back_room = false;; gave_back_room = true) {
    const int probed =
        sqlite3_exec(database_.get(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) & 0xff;
    // The log needs an index beside the database, which cannot be made where nothing can be written. Nobody can
    // change the database there either, so it is read as it stands.
    if ((probed == SQLITE_CANTOPEN || probed == SQLITE_READONLY) && trellion::IsReadOnly(ParentPath(path)))
      return OpenFile(path, create, true, true);
    // Nor can it be made on a full disk. While the log holds nothing that the database lacks, the database is read as
    // it stands there too, and a write is refused for want of room.
    if ((probed != SQLITE_IOERR && probed != SQLITE_FULL) || !DiskHasNoRoom(file) ||
        LogMayHoldFrames((file + "-wal").c_str()))
      return S_OK;
    RETURN_IF_FAILED(OpenFile(path, create, true, true));
    // SQLite leaves behind what it made for the attempt, the part of the index that found room and an empty log, as it
    // removes them only once it has copied the log, which takes the index. They go, and so does a log that was kept
    // emptied for the next write: where that gives back room enough, the database is opened as usual once more.
    const bool removed = RemoveLogFilesOfNobody(file.c_str());
    if (gave_back_room || !removed || DiskHasNoRoom(file)) {
      lacks_room_ = true;
      free_as_refused_ = FreeBytesOnDisk(path);
      return S_OK;
    }
    RETURN_IF_FAILED(OpenFile(path, create, read_only, false));
  }
}

HRESULT Connection::RefuseWrite() const {
  if (!lacks_room_) return ReadOnlyFailure(place_);
  const String reason =
      free_as_refused_ < 0 ? String(trellion::NoRoomReason(ENOSPC)) : DiskFullWith(-1, free_as_refused_);
  return Failure(data_error::kNoRoom, Format(u"Cannot write %s: %s.", place_, reason));
}

HRESULT Connection::OpenFile(StringView path, bool create, bool read_only, bool unchanging) {
  CloseLog();
  lacks_room_ = false;
  sqlite3* database = nullptr;
  // The batch writer steps its statements on a thread of its own.
  const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (unchanging ? SQLITE_OPEN_URI : 0) |
                    (one_thread_ ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX) |
                    (create && !read_only ? SQLITE_OPEN_CREATE : 0);
  const std::string name = path.empty() ? ":memory:" : unchanging ? ImmutableUri(path) : ToUtf8(path);
  ConfigureSqlite();
  const int code = sqlite3_open_v2(name.c_str(), &database, flags, PiecewiseWritesVfs());
  cache_->Forget();
  database_.reset(database);
  log_state_.frames_to_copy = 0;
  log_state_.wrote = false;
  log_state_.committed_bytes = database ? LogBytes(database) : 0;
  log_state_.was_there = !path.empty() && PathExists(Concat(path, u"-wal"));
  row_sources_.clear();
  takes_images_ = false;
  attached_images_.clear();
  if (code != SQLITE_OK) {
    is_read_only_ = read_only;
    return Failure(E_FAIL, Format(u"Cannot open \"%s\": %s.", path, FromUtf8(sqlite3_errstr(code))));
  }
  // SQLite opens a file that it may not write only to be read, without a word.
  is_read_only_ = read_only || sqlite3_db_readonly(database, "main") == 1;
  if (!path.empty()) MapWholeWhenSmall(database, ToUtf8(path));
  place_ = PlaceOf(database);
  SetWaiting(true);
  // A misspelt field name in quotes must be an error, not a text.
  sqlite3_db_config(database, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(database, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_create_collation(database, std::string(kIgnoringCase).c_str(), SQLITE_UTF16_ALIGNED, nullptr, CompareTexts);
  RegisterGeometryFunctions(database);
  if (!path.empty() && !read_only) sqlite3_wal_hook(database, CopyLogWhenLong, &log_state_);
  TrustSpatialIndexTriggers();
  return S_OK;
}

HRESULT Connection::CheckRoomToSave() {
  const char* const file = sqlite3_db_filename(database_.get(), "main");
  if (!file || !*file) return S_OK;
  Statement sizes;
  RETURN_IF_FAILED(First(&sizes,
                         "SELECT page_count, page_size, cache_size "
                         "FROM pragma_page_count(), pragma_page_size(), pragma_cache_size()"));
  struct stat held {};
  struct statvfs disk {};
  if (stat(file, &held) != 0 || statvfs(file, &disk) != 0) return S_OK;
  const std::int64_t saved = sizes.Integer(0) * sizes.Integer(1);
  const std::int64_t growth = std::max<std::int64_t>(0, saved - held.st_size);
  // The changed pages that the cache still holds go to the log as the commit begins, whether or not the file grows, as
  // a rebuild's rows written over its old ones all do: no more than the cache may keep, whose size is in KiB when
  // negative, else in pages, nor than it uses.
  int used = 0, most_used = 0;
  sqlite3_db_status(database_.get(), SQLITE_DBSTATUS_CACHE_USED, &used, &most_used, 0);
  const std::int64_t cached = std::min<std::int64_t>(
      used, sizes.Integer(2) < 0 ? -sizes.Integer(2) * 1024 : sizes.Integer(2) * sizes.Integer(1));
  // What the write has grown the log by, as it spilled changed pages there, and the files that it wrote beside the
  // database, as a build's graph file, count both as needed and as free: they were free as the write began, which is
  // what the user saw, and removing the log and the files gives them back should the save fail.
  std::int64_t room = FreeAsBegun();
  std::int64_t needed = growth + cached + sizes.Integer(1) + LogGrowth() + FileGrowth();
  // The cache holds the pages that were only read as well, so a write whose count they tip writes its changed pages
  // to the log now, as the commit would, and counts them as they are there. The commit then writes one frame more, of
  // the first page where no changed page is left to end it, which may take a block of the disk more than its bytes.
  // Where they find no room, the count stands: it is more than was free.
  if (room < needed) {
    if (const int written = WriteChangedPagesToLog(database_.get()); written == SQLITE_OK) {
      const std::int64_t block = std::max<std::int64_t>(1, static_cast<std::int64_t>(disk.f_frsize));
      const auto in_blocks = [block](std::int64_t bytes) { return (bytes + block - 1) / block * block; };
      const std::int64_t log = LogBytes(database_.get());
      const std::int64_t ending = in_blocks(log + kLogFrameHeaderBytes + sizes.Integer(1)) - in_blocks(log);
      room = FreeAsBegun();
      needed = growth + ending + LogGrowth() + FileGrowth();
    } else if ((written & 0xff) != SQLITE_FULL && !DiskHasNoRoom(file)) {
      return Failure(E_FAIL, Format(u"Cannot save %s: %s. Nothing was changed.", SavedChanges(this, place_),
                                    FromUtf8(sqlite3_errstr(written))));
    }
  }
  rlimit limit{};
  const bool within_limit = getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
                            saved <= static_cast<std::int64_t>(limit.rlim_cur);
  if (room >= needed && within_limit) return S_OK;
  constexpr double kMegabyte = 1024.0 * 1024.0;
  const String reason = within_limit ? DiskFullWith(needed, room)
                                     : Format(u"the database would grow past the %.1f MB that a file may take here",
                                              static_cast<double>(limit.rlim_cur) / kMegabyte);
  return Failure(E_FAIL, Format(u"Cannot save %s: %s. Nothing was changed.", SavedChanges(this, place_), reason));
}

std::int64_t Connection::LogGrowth() const {
  return std::max<std::int64_t>(0, LogBytes(database_.get()) - log_state_.committed_bytes.load());
}

std::int64_t Connection::FreeAsBegun() const {
  const char* const file = sqlite3_db_filename(database_.get(), "main");
  const std::int64_t free = file && *file ? FreeBytesOnDisk(FromUtf8(file)) : -1;
  return free < 0 ? free : free + LogGrowth() + FileGrowth();
}

std::int64_t Connection::FileGrowth() const {
  const std::lock_guard hold(changes_lock_);
  std::int64_t bytes = 0;
  for (const std::string& path : files_of_transaction_) {
    struct stat held {};
    // What the file takes of the disk, as that is what goes back to it.
    if (stat(path.c_str(), &held) == 0) bytes += static_cast<std::int64_t>(held.st_blocks) * 512;
  }
  return bytes;
}

void Connection::CountFileOfTransaction(std::string path) {
  const std::lock_guard hold(changes_lock_);
  files_of_transaction_.push_back(std::move(path));
}

void Connection::ForgetFilesOfTransaction() {
  const std::lock_guard hold(changes_lock_);
  files_of_transaction_.clear();
}

void Connection::NameChanges(String changes) {
  const std::lock_guard hold(changes_lock_);
  if (changes.empty()) {
    table_names_.clear();
    row_changes_.clear();
  }
  changes_ = std::move(changes);
}

void Connection::NameRowChanges(String changes) {
  const std::lock_guard hold(changes_lock_);
  row_changes_ = std::move(changes);
}

String Connection::NamedRowChanges() const {
  const std::lock_guard hold(changes_lock_);
  return row_changes_;
}

void Connection::NameChangedTable(std::string table, String name) {
  const std::lock_guard hold(changes_lock_);
  table_names_[std::move(table)] = std::move(name);
}

String Connection::NameOfChangedTable(const std::string& table) const {
  const std::lock_guard hold(changes_lock_);
  const auto found = table_names_.find(table);
  return found == table_names_.end() ? String() : found->second;
}

WritingInto::WritingInto(const std::string& table) : outer_(std::exchange(writing_into, &table)) {}

WritingInto::~WritingInto() { writing_into = outer_; }

String Connection::NamedChanges() const {
  const std::lock_guard hold(changes_lock_);
  return changes_;
}

void Connection::StopWhen(const std::atomic<bool>* stop) {
  // Looked at every thousand steps of SQLite's machine, a few rows of a batch.
  constexpr int kStepsBetweenLooks = 1000;
  sqlite3_progress_handler(
      database_.get(), kStepsBetweenLooks,
      [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0; },
      const_cast<std::atomic<bool>*>(stop));
}

void Connection::SetWaiting(bool waiting) {
  sqlite3_busy_handler(database_.get(), waiting ? WaitForWriter : nullptr, this);
}

int Connection::WaitForWriter(void* connection, int attempts) {
  Connection& waiting = *static_cast<Connection*>(connection);
  if (attempts == 0) waiting.wait_.emplace(waiting.place_), wait_gave_up = false;
  if (waiting.wait_->Pause()) return 1;
  wait_was_cancelled = waiting.wait_->WasCancelled();
  wait_gave_up = !wait_was_cancelled;
  return 0;
}

std::string Connection::LastMessage() const { return sqlite3_errmsg(database_.get()); }

void Connection::LimitValueBytes(int bytes) { sqlite3_limit(database_.get(), SQLITE_LIMIT_LENGTH, bytes); }

HRESULT Connection::Script(const std::string& sql) {
  // Most scripts are one statement, such as a savepoint, which is kept for the next time.
  if (sql.find(';') == std::string::npos) {
    Statement statement;
    RETURN_IF_FAILED(Compile(sql, &statement));
    HRESULT result = S_FALSE;
    while (statement && (result = statement.Step()) == S_OK) {
    }
    return FAILED(result) ? result : S_OK;
  }
  Drain();
  if (FindSchemaWords(sql).takes) cache_->Forget();
  may_have_changed_.store(true, std::memory_order_relaxed);
  const int code = sqlite3_exec(database_.get(), sql.c_str(), nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) return S_OK;
  cache_->Forget();
  return LastFailure(database_.get(), this);
}

HRESULT Connection::Compile(std::string_view sql, Statement* statement) {
  Drain();
  statement->connection_ = this;
  statement->stops_when_cancelled_ = false;
  // Only a statement that changes no schema is kept, so one that is kept needs no reading for the words that would.
  sqlite3_stmt* compiled = cache_->Take(sql);
  SchemaWords words;
  if (!compiled) words = FindSchemaWords(sql);
  const bool changes_schema = words.MayChange();
  if (words.takes) cache_->Forget();
  HRESULT result = S_OK;
  if (!compiled) {
    const int code = sqlite3_prepare_v2(database_.get(), sql.data(), static_cast<int>(sql.size()), &compiled, nullptr);
    result = code == SQLITE_OK ? S_OK : LastFailure(database_.get(), this);
  }
  // A statement that changes the schema is not kept, as what it made may be gone when it is next run.
  statement->statement_ = {compiled, {changes_schema ? std::weak_ptr<StatementCache>() : cache_, cache_->Schema()}};
  return result;
}

HRESULT Connection::UseRowSource(int columns) {
  if (row_sources_.contains(columns)) return S_OK;
  RETURN_IF_FAILED(RegisterRowSource(database_.get(), columns));
  row_sources_.insert(columns);
  return S_OK;
}

int Connection::MostParameters() const { return sqlite3_limit(database_.get(), SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

bool Connection::InTransaction() const { return sqlite3_get_autocommit(database_.get()) == 0; }

bool Connection::MayHaveChanged() {
  Drain();
  return may_have_changed_.load(std::memory_order_relaxed);
}

int Connection::Changes() const { return sqlite3_changes(database_.get()); }

std::int64_t Connection::LastRowId() const { return sqlite3_last_insert_rowid(database_.get()); }

bool Connection::HasMoved() const {
  int moved = 0;
  sqlite3_file_control(database_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved);
  return moved != 0;
}

void Connection::TrustSpatialIndexTriggers() {
  constexpr const char* kOtherTriggers =
      "SELECT count(*), count(*) FILTER (WHERE name NOT LIKE 'rtree\\_%' ESCAPE '\\' OR sql NOT LIKE '%rtree\\_%' "
      "ESCAPE '\\') FROM sqlite_master WHERE type = 'trigger'";
  trusted_version_ = 0;
  // Read in the transaction that reads the triggers, which the statement keeps open as it stands on its row.
  Statement version;
  if (First(&version, "PRAGMA data_version") != S_OK) return;
  Statement triggers;
  if (First(&triggers, kOtherTriggers) != S_OK) return;
  trusted_version_ = version.Integer(0);
  const bool only_index_triggers = triggers.Integer(0) > 0 && triggers.Integer(1) == 0;
  sqlite3_db_config(database_.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, only_index_triggers ? 1 : 0, nullptr);
}

HRESULT Connection::HasColumns(std::initializer_list<TableColumn> columns, bool* has) {
  Drain();
  sqlite3* const database = database_.get();
  // A table alone is asked for without a column; a view is no table.
  const auto holds = [&](TableColumn column) {
    return sqlite3_table_column_metadata(database, "main", column.table, column.column, nullptr, nullptr, nullptr,
                                         nullptr, nullptr) == SQLITE_OK;
  };
  // The schema's own table is there in every schema that can be read, so its look-up fails only where reading fails.
  if (!holds({"sqlite_master", nullptr})) return LastFailure(database, this);
  *has = std::ranges::all_of(columns, holds);
  return S_OK;
}

void Connection::PrepareLog() { PrepareLogForWriting(database_.get()); }

void Connection::StopReading() {
  Drain();
  for (sqlite3_stmt* statement = nullptr; (statement = sqlite3_next_stmt(database_.get(), statement));) {
    if (sqlite3_stmt_busy(statement)) sqlite3_reset(statement);
  }
}

void Connection::ForgetPages() {
  Drain();
  sqlite3_db_release_memory(database_.get());
  // The pages are small blocks of the heap, which the allocator would otherwise keep for the process.
  malloc_trim(0);
}

BatchWriter& Connection::Writer() {
  if (!writer_) writer_ = std::make_unique<BatchWriter>([this] { HurryLog(); });
  return *writer_;
}

void Connection::HurryLog() {
  // The commit that follows waits until the log is on the disk, so the sooner the disk takes it, the less it waits.
  if (!log_) {
    const char* const file = sqlite3_db_filename(database_.get(), "main");
    log_ = file && *file ? open((std::string(file) + "-wal").c_str(), O_RDONLY | O_CLOEXEC) : -1;
    // SQLite locks the database and the index beside it, never the log, so closing this handle on the log gives up
    // no lock.
    if (*log_ >= 0) log_sync_ = std::make_unique<BackgroundSync>([log = *log_] { fdatasync(log); });
  }
  if (log_sync_) log_sync_->Request();
}

void Connection::CloseLog() {
  log_sync_.reset();
  if (log_ && *log_ >= 0) close(*log_);
  log_.reset();
}

void Connection::Drain() {
  if (writer_ && writer_->IsBusy()) writer_->Drain();
}

RowImage Connection::Image() const {
  sqlite3_int64 size = 0;
  unsigned char* const bytes = sqlite3_serialize(database_.get(), "main", &size, 0);
  return bytes ? RowImage(bytes, size) : RowImage();
}

HRESULT Connection::CopyRows(RowImage image, const std::string& table, std::vector<RowImage>* let_go) {
  constexpr const char* kSchema = "trellion_batch";
  sqlite3* const database = database_.get();
  sqlite3_mutex_enter(sqlite3_db_mutex(database));
  const ScopeExit release([database] { sqlite3_mutex_leave(sqlite3_db_mutex(database)); });
  // Attached once, within the transaction, and then given each image in place of the one before. Nothing in it needs
  // to be saved or undone, but it is not marked read-only, as each transaction that begins to write, such as an edit
  // session, begins to write to each attached database too, and would be refused.
  if (!takes_images_) {
    const std::string attach = "ATTACH ':memory:' AS " + std::string(kSchema);
    if (sqlite3_exec(database, attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return S_FALSE;
    takes_images_ = true;
  }
  // The image stays ours, rather than SQLite's to free as it takes the next: freeing an image of a megabyte has the
  // system take back its memory, which took the writer's thread about a twelfth of its time. Where SQLite would not
  // take it, the image is not read; the one before may still be, as SQLite may fail before or after letting go of it.
  const sqlite3_int64 size = image.Size();
  if (sqlite3_deserialize(database, kSchema, image.Bytes(), size, size, 0) != SQLITE_OK) {
    let_go->push_back(std::move(image));
    return S_FALSE;
  }
  std::ranges::move(attached_images_, std::back_inserter(*let_go));
  attached_images_.clear();
  attached_images_.push_back(std::move(image));
  // Copied whole only as all the columns of a table go to one of the same definition; and only with no copy kept of
  // each page that the statement changes, which a statement that may fail alone needs, to take back what it did. The
  // rows have IDs above all that the table has, so that none can clash, and a failure of the disk, or of memory, takes
  // back the whole transaction, as it does for a statement that stores a batch from its values.
  may_have_changed_.store(true, std::memory_order_relaxed);
  const std::string sql =
      "INSERT OR ROLLBACK INTO main." + table + " SELECT * FROM " + std::string(kSchema) + "." + table;
  sqlite3_stmt* copy = nullptr;
  if (sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()), &copy, nullptr) != SQLITE_OK) {
    sqlite3_finalize(copy);
    return S_FALSE;
  }
  const int code = sqlite3_step(copy);
  const HRESULT result = code == SQLITE_DONE ? S_OK : LastFailure(database, this);
  sqlite3_finalize(copy);
  return result;
}

HRESULT Connection::KeepPages(std::int64_t kib) {
  RETURN_IF_FAILED(Script("PRAGMA cache_size = -" + std::to_string(kib)));
  kept_kib_ = kib;
  return S_OK;
}

HRESULT Connection::KeepFewPages() { return kept_kib_ > kKibWhileAppending ? KeepPages(kKibWhileAppending) : S_OK; }

HRESULT InUseFailure(StringView place, bool waited) {
  if (!waited)
    return Failure(data_error::kLocked, Format(u"Another program is using %s. Try again when it has finished.", place));
  return Failure(data_error::kLocked, Format(u"Another program is using %s%s", place, GaveUpWaiting()));
}

HRESULT ReadOnlyFailure(StringView place) {
  return Failure(E_ACCESSDENIED, Format(u"The workspace %s is read-only: nothing was changed.", place));
}

std::string Quoted(StringView name) { return ToUtf8(QuoteFieldName(name)); }

}  // namespace trellion::gdb
