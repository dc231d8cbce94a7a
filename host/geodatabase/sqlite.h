#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"
#include "platform/text.h"
#include "platform/write_wait.h"

struct sqlite3;
struct sqlite3_stmt;

namespace trellion::gdb {

class BackgroundSync;
class BatchWriter;
class Connection;
class RowImage;
class StatementCache;
struct RowSource;

struct Blob {
  std::string_view bytes;
};

/// A prepared statement. Parameters count from 1 and columns from 0.
class Statement {
 public:
  explicit operator bool() const { return statement_ != nullptr; }

  void Bind(int parameter, std::nullptr_t);
  void Bind(int parameter, std::int64_t value);
  void Bind(int parameter, std::int32_t value) { Bind(parameter, std::int64_t{value}); }
  void Bind(int parameter, double value);
  void Bind(int parameter, std::string_view utf8);
  void Bind(int parameter, StringView text) { Bind(parameter, ToUtf8(text)); }
  void Bind(int parameter, Blob blob);
  /// Binds rows that stay as they are until the statement has been stepped.
  void Bind(int parameter, const RowSource& rows);
  /// Binds bytes that stay as they are until the statement has been stepped.
  void BindKept(int parameter, std::string_view bytes, bool is_blob);

  /// S_OK with a row, or S_FALSE at the end. After the end or a failure the statement is ready to run again.
  /// Waits first until the connection's batch writer has stored the rows given to it.
  HRESULT Step();
  /// For a query of the user's, which may take as long as its where clause makes it: steps fail with E_ABORT once the
  /// command is cancelled. Other statements go on, so that a cancelled command can still read and undo its work. A
  /// function that the clause calls may fail as the rows are read, as zeroblob does beyond the most bytes of a value:
  /// that is told as the clause's failure, E_INVALIDARG, in SQLite's words, and not as the workspace's.
  void RunsWhereClause(StringView where) {
    stops_when_cancelled_ = true;
    where_ = where;
  }
  /// Binds with `bind(*this)` and steps one of the batch writer's own statements, on its thread, holding the
  /// connection meanwhile.
  template <class Bind>
  HRESULT StepAsWriter(const Bind& bind) {
    const ConnectionHold hold(*this);
    bind(*this);
    return StepHeld();
  }
  void Reset();
  /// Whether it stands on a row.
  bool IsRunning() const;

  bool IsNull(int column) const;
  /// Whether the value in `column` is kept as an integer, or as a real: SQLite keeps a value of any kind in any column.
  bool IsInteger(int column) const;
  bool IsReal(int column) const;
  std::int64_t Integer(int column) const;
  double Real(int column) const;
  /// Valid until the next step.
  std::string_view Bytes(int column) const;
  String Text(int column) const { return FromUtf8(Bytes(column)); }

 private:
  friend class Connection;
  /// Gives the statement back to the cache that it came from, while there is one.
  struct Finalize {
    std::weak_ptr<StatementCache> cache;
    std::uint64_t schema;
    void operator()(sqlite3_stmt* statement) const;
  };

  class ConnectionHold {
   public:
    explicit ConnectionHold(Statement& statement);
    ConnectionHold(const ConnectionHold&) = delete;
    ConnectionHold& operator=(const ConnectionHold&) = delete;
    ~ConnectionHold();

   private:
    sqlite3* database_;
  };

  HRESULT StepHeld();
  /// A value that SQLite would not bind, such as one beyond its most bytes, fails the next step: the statement would
  /// otherwise store null in its place.
  void KeepBindFailure(int code);
  HRESULT TakeBindFailure();

  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
  int bind_failure_ = 0;
  bool stops_when_cancelled_ = false;
  String where_;
  Connection* connection_ = nullptr;
};

/// The collation that orders texts as `CompareIgnoringCase` does.
inline constexpr std::string_view kIgnoringCase = "ignoring_case";

class Connection {
 public:
  Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  /// An empty path opens a database in memory. One on a read-only mount is read as it stands.
  HRESULT Open(StringView path, bool create, bool read_only = false);
  /// Before `Open`, for a connection that only one thread uses at a time, which then takes no lock for each call.
  void KeepToOneThread() { one_thread_ = true; }
  /// Once open: has a statement that runs stop, failing, once `stop` holds true, as another thread may set it.
  void StopWhen(const std::atomic<bool>* stop);
  /// Whether to wait for another process's write to end, as `WriteWaitLimit` allows, or to give up at once.
  void SetWaiting(bool waiting);
  /// Whether it was opened only to be read, or can only be read, as a file that this process may not write.
  bool IsReadOnly() const { return is_read_only_; }
  /// For a write to a database that can only be read: that its workspace is read-only, or that its disk is full.
  HRESULT RefuseWrite() const;
  /// Before the commit of a transaction: fails, changing nothing, unless the disk has room for what the commit still
  /// writes to the log and for the copy of the log into the file, which would otherwise leave the changes only in the
  /// log. Where the disk is nearly full, writes the changed pages to the log first, to count them as they are.
  HRESULT CheckRoomToSave();
  /// What the present transaction changes, such as `"Stops" and "Routes"`, which a write that finds no room names with
  /// the workspace; empty for none, which forgets the names of the tables too. Safe on any thread, as the batch
  /// writer's failures name them too.
  void NameChanges(String changes);
  /// How messages name `table`, as the schema names it, which the present transaction changes, such as `Route/Stops`:
  /// a write of its rows that finds no room names it alone, within a `WritingInto`. Safe on any thread.
  void NameChangedTable(std::string table, String name);
  /// Those among the changes whose rows the present transaction changes, named alike: a write that finds no room
  /// outside a `WritingInto`, as a commit does, names them rather than all. Safe on any thread.
  void NameRowChanges(String changes);
  /// The bytes free on the database's disk, with what the present transaction has grown its log by and what the files
  /// that it writes beside the database take: that was free as the transaction began, and goes back to the disk should
  /// the transaction fail. -1 where it cannot be told.
  std::int64_t FreeAsBegun() const;
  /// Counts the file at `path`, such as a network's graph file, as one that the present transaction writes, from
  /// whatever part of it is on the disk, until the next transaction begins. Safe on any thread.
  void CountFileOfTransaction(std::string path);
  void ForgetFilesOfTransaction();
  String NamedChanges() const;
  String NamedRowChanges() const;
  /// As `NameChangedTable` named it; empty where it did not.
  String NameOfChangedTable(const std::string& table) const;

  /// SQLite's own words for the latest failure, for a caller that tells of it in the user's terms.
  std::string LastMessage() const;

  /// Runs statements that have no parameters.
  HRESULT Script(const std::string& sql);

  /// The most bytes that a text or blob may hold, smaller than SQLite's own by default.
  void LimitValueBytes(int bytes);

  template <class... Values>
  HRESULT Prepare(Statement* statement, std::string_view sql, const Values&... values) {
    RETURN_IF_FAILED(Compile(sql, statement));
    [[maybe_unused]] int parameter = 0;
    (statement->Bind(++parameter, values), ...);
    return S_OK;
  }

  /// Prepares a statement and steps to its first row; S_FALSE when it has none.
  template <class... Values>
  HRESULT First(Statement* statement, std::string_view sql, const Values&... values) {
    RETURN_IF_FAILED(Prepare(statement, sql, values...));
    return statement->Step();
  }

  template <class... Values>
  HRESULT Run(std::string_view sql, const Values&... values) {
    Statement statement;
    RETURN_IF_FAILED(First(&statement, sql, values...));
    return S_OK;
  }

  /// Calls `visit(const Statement&)` on each row.
  template <class Visit, class... Values>
  HRESULT ForEach(Visit visit, std::string_view sql, const Values&... values) {
    Statement statement;
    HRESULT result = First(&statement, sql, values...);
    for (; result == S_OK; result = statement.Step()) visit(statement);
    return FAILED(result) ? result : S_OK;
  }

  /// Before a statement that reads rows of `columns` columns from a `RowSource`.
  HRESULT UseRowSource(int columns);
  /// The most parameters that a statement may have.
  int MostParameters() const;
  bool InTransaction() const;
  /// Whether the present transaction may have changed the database since it began, or since it was last taken back to
  /// where it began: each statement stepped that may write counts, whatever it did. Waits first until the batch writer
  /// has stored the rows given to it.
  bool MayHaveChanged();
  /// As a transaction begins, or is taken back to where it began.
  void NoteUnchanged() { may_have_changed_.store(false, std::memory_order_relaxed); }
  /// How many rows the last write changed.
  int Changes() const;
  /// The row ID of the row that the last insert made.
  std::int64_t LastRowId() const;
  /// Whether the file has been removed or replaced since it was opened.
  bool HasMoved() const;
  /// A spatial index that another program added is kept by triggers that write to a virtual table, which SQLite lets
  /// only a trusted schema do. The schema is trusted while those are its only triggers: what they call is harmless.
  /// Again after another program has changed the file.
  void TrustSpatialIndexTriggers();
  /// The database's `PRAGMA data_version` as the triggers were last weighed; 0 where they could not be.
  std::int64_t TrustedVersion() const { return trusted_version_; }
  struct TableColumn {
    const char* table;
    const char* column;
  };
  /// Whether the database holds each of these tables with its column, as the schema that SQLite has read says, which
  /// takes no scan of it. Fails where the schema cannot be read.
  HRESULT HasColumns(std::initializer_list<TableColumn> columns, bool* has);
  /// Once a write has begun: has the disk hold the folder of the log meanwhile, and lets the log spare a sync that has
  /// nothing to do (`PrepareLogForWriting`).
  void PrepareLog();
  /// Stops every running statement, which would otherwise hold a read lock and block schema changes.
  void StopReading();
  /// Frees the pages that the cache holds and need not write, and gives their memory back to the system.
  void ForgetPages();

  /// Where inserted rows go. Every other statement waits for it, so nobody sees a table half written.
  BatchWriter& Writer();
  /// Waits until the writer has stored every row given to it.
  void Drain();
  /// The whole of a database in memory, as a file would hold it; none where there is not memory enough.
  RowImage Image() const;
  /// On the batch writer's thread: copies each record of `image`, a database that holds a table `table` (as SQL) of
  /// the same definition as this one's, whole into this one's, holding the connection meanwhile. S_FALSE, changing
  /// nothing, where SQLite would not take the image. Adds to `let_go` the images that SQLite no longer reads, for the
  /// caller to free where it suits.
  HRESULT CopyRows(RowImage image, const std::string& table, std::vector<RowImage>* let_go);
  /// Keeps up to `kib` KiB of pages in memory, as SQLite's cache_size does.
  HRESULT KeepPages(std::int64_t kib);
  /// Keeps 1 MB of pages for the rest of the transaction, where it is to append batches whole to a table that nothing
  /// keeps in step with its rows, and so to fill pages that it reads no more: the pages that the cache holds then
  /// only wait to be written as the commit begins, and the commit waits for the disk to hold them. SQLite writes its
  /// changed pages only as it needs room, so that this keeps fewer only before the cache fills.
  HRESULT KeepFewPages();

  /// What the connection knows of its log, kept by the hook that SQLite calls after each commit.
  struct LogState {
    /// The frames of its log that the connection's last commit left to be copied into the file.
    std::atomic<int> frames_to_copy = 0;
    /// How long the log's file was after the last commit, or as the database opened. Where it is longer as the
    /// database closes, a write that never committed grew it, such as one that found no room.
    std::atomic<std::int64_t> committed_bytes = 0;
    /// Whether the connection has committed a write to the database.
    std::atomic<bool> wrote = false;
    /// Whether the log was there as the database opened, before SQLite made it for the first read.
    bool was_there = false;
  };

 private:
  friend class Statement;

  struct Close {
    const LogState* log;
    void operator()(sqlite3* database) const;
  };

  HRESULT Compile(std::string_view sql, Statement* statement);
  /// An `unchanging` database is read without locks or its log, as one that nobody can write.
  HRESULT OpenFile(StringView path, bool create, bool read_only, bool unchanging);
  /// SQLite calls it while another process holds the lock that it needs.
  static int WaitForWriter(void* connection, int attempts);
  /// Has the system start to write what the log holds, while more is written to it.
  void HurryLog();
  void CloseLog();
  /// How much longer the log's file is than after the last commit.
  std::int64_t LogGrowth() const;
  /// What the files that the present transaction writes beside the database take on the disk.
  std::int64_t FileGrowth() const;

  LogState log_state_;
  /// The images that the schema of batches may still read, the latest last. SQLite lets go of one as it takes the
  /// next, and of the last as the database closes: declared before the database, so that they outlast it.
  std::vector<RowImage> attached_images_;
  std::unique_ptr<sqlite3, Close> database_{nullptr, Close{&log_state_}};
  // Declared after the database, so that its statements are finalized before the database closes.
  std::shared_ptr<StatementCache> cache_;
  String place_;
  mutable std::mutex changes_lock_;
  String changes_;
  std::unordered_map<std::string, String> table_names_;
  String row_changes_;
  std::vector<std::string> files_of_transaction_;
  std::optional<WriteWait> wait_;
  /// The numbers of columns of the row sources made known to the database.
  std::set<int> row_sources_;
  bool is_read_only_ = false;
  /// Read as it stands, as the disk had no room for the index of the log.
  bool lacks_room_ = false;
  /// What was free on the disk as it was found without room.
  std::int64_t free_as_refused_ = -1;
  bool one_thread_ = false;
  std::int64_t trusted_version_ = 0;
  /// Whether the schema that takes the images of batches is attached.
  bool takes_images_ = false;
  /// Set by a step of the batch writer's thread too.
  std::atomic<bool> may_have_changed_ = false;
  /// What `KeepPages` last set; 0 for SQLite's own.
  std::int64_t kept_kib_ = 0;
  /// The write-ahead log, once `HurryLog` has opened it; -1 before, and where there is none.
  std::optional<int> log_;
  std::unique_ptr<BackgroundSync> log_sync_;
  // Declared after the database, so that it stops before the database closes.
  std::unique_ptr<BatchWriter> writer_;
};

/// What the closing of a database could not copy from its log into its file, for the command to tell: the log then
/// holds the changes, and the database must be kept with it.
StringArray TakeSaveWarnings();
/// SQLite's reason, where the closing of the database at `file` could not copy its log, which is then not told of.
std::optional<String> TakeSaveWarning(const std::string& file);

/// `data_error::kLocked`, for a write that waited in vain for another program's to `place`, which is given in quotes.
HRESULT InUseFailure(StringView place, bool waited = true);

/// For a change to the workspace at `place`, which is given in quotes, that this process may not make, as on a
/// read-only mount: nothing can have been changed there.
HRESULT ReadOnlyFailure(StringView place);

/// A table, column or index name as SQL.
std::string Quoted(StringView name);

/// While it lasts, a write on this thread that finds no room names the table `table`, as the schema names it, rather
/// than all that the transaction changes: its rows were being written as the disk filled.
class WritingInto {
 public:
  explicit WritingInto(const std::string& table);
  WritingInto(const WritingInto&) = delete;
  WritingInto& operator=(const WritingInto&) = delete;
  ~WritingInto();

 private:
  const std::string* outer_;
};

}  // namespace trellion::gdb
