#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/geodatabase/sqlite.h"
#include "host/geodatabase/write_behind.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trellion::gdb {
namespace {

std::int64_t Rows(Connection& database) {
  Statement count;
  return database.First(&count, "SELECT count(*) FROM t") == S_OK ? count.Integer(0) : -1;
}

bool IsWhole(Connection& database) {
  Statement check;
  return database.First(&check, "PRAGMA integrity_check") == S_OK && check.Text(0) == u"ok";
}

/// Inserts rows of 10 KB, far more than the cache holds, so that SQLite spills them to the log as it goes, and commits
/// them or takes them back, as a geodatabase's writes begin.
HRESULT InsertLarge(Connection& database, int rows, bool commit = true) {
  RETURN_IF_FAILED(database.Script("BEGIN IMMEDIATE"));
  database.PrepareLog();
  const HRESULT inserted = database.Script(
      ToUtf8(Format(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
                    u"INSERT INTO t SELECT randomblob(10000) FROM n",
                    rows)));
  const HRESULT ended = database.Script(SUCCEEDED(inserted) && commit ? "COMMIT" : "ROLLBACK");
  return FAILED(inserted) ? inserted : ended;
}

/// Opens `database` on a new database at `path` with a log and an empty table `t` whose first page is in the file.
HRESULT CreateLoggedTable(Connection& database, const String& path) {
  RETURN_IF_FAILED(database.Open(path, true));
  return database.Script("PRAGMA journal_mode = WAL; CREATE TABLE t (a); PRAGMA wal_checkpoint(TRUNCATE)");
}

/// Opens `writer` once the log is there, as a geodatabase's is, with a cache of `cache_kb` KB.
HRESULT OpenWriter(Connection& writer, const String& path, int cache_kb) {
  RETURN_IF_FAILED(writer.Open(path, false));
  return writer.Script(ToUtf8(Format(u"PRAGMA synchronous = FULL; PRAGMA cache_size = -%d", cache_kb)));
}

// The frames of a long write reach the log on a thread of their own. Another connection reads a commit as soon as the
// log's index holds it, so every frame must be in the log by then; and a frame that could not be written must fail
// the write, leaving nothing of it, once, so that the next write goes on as usual.
TEST(LogWrites, ReachTheLogBeforeTheCommitAndFailItWhereTheyCannot) {
  const ScratchFolder folder;
  const String path = Concat(folder.Path(), u"/data.db");
  Connection reader;
  ASSERT_EQ(CreateLoggedTable(reader, path), S_OK);
  ASSERT_EQ(Rows(reader), 0);
  Connection writer;
  ASSERT_EQ(OpenWriter(writer, path, 1000), S_OK);

  ASSERT_EQ(InsertLarge(writer, 3000), S_OK) << ToUtf8(TakeErrorInfo(E_FAIL));
  EXPECT_EQ(Rows(reader), 3000);
  EXPECT_TRUE(IsWhole(reader));
  // A short one, which stays in the log, as does one whose commit is not synced.
  ASSERT_EQ(writer.Script("PRAGMA synchronous = NORMAL"), S_OK);
  ASSERT_EQ(InsertLarge(writer, 20), S_OK) << ToUtf8(TakeErrorInfo(E_FAIL));
  EXPECT_EQ(Rows(reader), 3020);
  EXPECT_TRUE(IsWhole(reader));
  ASSERT_EQ(writer.Script("PRAGMA synchronous = FULL"), S_OK);

  // A limit on the size of files stands for a full disk: the log, kept at the size that the first write took, may not
  // grow to what a second, twice as long, needs.
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit limit{static_cast<rlim_t>(48) << 20, usual.rlim_max};
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  const HRESULT failed = InsertLarge(writer, 6000);
  setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(FAILED(failed));
  TakeErrorInfo(failed);
  ClearErrorInfo();
  EXPECT_EQ(Rows(reader), 3020);
  EXPECT_EQ(Rows(writer), 3020);

  ASSERT_EQ(InsertLarge(writer, 1000), S_OK) << ToUtf8(TakeErrorInfo(E_FAIL));
  EXPECT_EQ(Rows(reader), 4020);
  EXPECT_TRUE(IsWhole(reader));
}

// A transaction taken back leaves frames of its own waiting to be written; once it gives up the log's write lock,
// another connection writes and commits its frames in their place, which they must not land on after.
TEST(LogWrites, OfATransactionTakenBackNeverLandOnTheNextWritersFrames) {
  const ScratchFolder folder;
  const String path = Concat(folder.Path(), u"/data.db");
  Connection other;
  // The table's first page in the file alone, so that taking the transaction back reads nothing of the log.
  ASSERT_EQ(CreateLoggedTable(other, path), S_OK);
  ASSERT_EQ(Rows(other), 0);
  {
    Connection writer;
    ASSERT_EQ(OpenWriter(writer, path, 100), S_OK);
    // More than the megabyte that a transaction writes at once, and less than a piece of the log's writes beyond it,
    // which waits, and more than the cache holds; then rows that reach past that megabyte, and fewer than the copy of
    // the log into the file waits for, which stay in the log, in their place.
    ASSERT_EQ(InsertLarge(writer, 150, false), S_OK) << ToUtf8(TakeErrorInfo(E_FAIL));
    ASSERT_EQ(InsertLarge(other, 110), S_OK) << ToUtf8(TakeErrorInfo(E_FAIL));
    // Reads the log, after which anything left would have been written.
    EXPECT_EQ(Rows(writer), 110);
    EXPECT_TRUE(IsWhole(writer));
  }
  EXPECT_EQ(Rows(other), 110);
  EXPECT_TRUE(IsWhole(other));
  ASSERT_EQ(other.Script("PRAGMA wal_checkpoint(TRUNCATE)"), S_OK);
  Connection reopened;
  ASSERT_EQ(reopened.Open(path, false), S_OK);
  EXPECT_EQ(Rows(reopened), 110);
  EXPECT_TRUE(IsWhole(reopened));
}

/// A file in memory whose writes fail from a given one on, standing for a disk that fails.
struct FailingFile {
  sqlite3_file base;
  std::string bytes;
  int writes = 0;
  int failing_from = -1;
};

int WriteToMemory(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
  auto* const failing = reinterpret_cast<FailingFile*>(file);
  if (failing->failing_from >= 0 && failing->writes++ >= failing->failing_from) return SQLITE_IOERR_WRITE;
  const auto end = static_cast<std::size_t>(offset) + static_cast<std::size_t>(size);
  if (failing->bytes.size() < end) failing->bytes.resize(end);
  std::memcpy(failing->bytes.data() + offset, data, static_cast<std::size_t>(size));
  return SQLITE_OK;
}

constexpr sqlite3_io_methods kInMemory = {.iVersion = 1, .xWrite = WriteToMemory};

// Writes land in the order given, also where a later one goes over an earlier; a failure fails every call after it
// until the writes are abandoned, as a call whose code SQLite ignores would otherwise leave a hole behind the next. The
// first megabyte of a transaction is written at once, and fails so too.
TEST(LogWrites, LandInOrderAndFailEveryCallAfterAFailureUntilAbandoned) {
  FailingFile file{{&kInMemory}};
  const std::string first(3 << 20, 'a'), over(1000, 'b');
  {
    WriteBehind writes(&file.base);
    for (std::size_t at = 0; at < first.size(); at += 32768)
      ASSERT_EQ(writes.Write(first.data() + at, 32768, static_cast<sqlite3_int64>(at)), SQLITE_OK);
    ASSERT_EQ(writes.Write(over.data(), static_cast<int>(over.size()), 100), SQLITE_OK);
    ASSERT_EQ(writes.Finish(), SQLITE_OK);
    EXPECT_EQ(file.bytes, first.substr(0, 100) + over + first.substr(1100));

    file.failing_from = file.writes + 3;
    for (std::size_t at = 0; at < first.size(); at += 32768)
      if (writes.Write(first.data() + at, 32768, static_cast<sqlite3_int64>(at)) != SQLITE_OK) break;
    EXPECT_EQ(writes.Finish(), SQLITE_IOERR_WRITE);
    EXPECT_EQ(writes.Write(over.data(), 10, 0), SQLITE_IOERR_WRITE);
    EXPECT_EQ(writes.Finish(), SQLITE_IOERR_WRITE) << "told of once only";

    file.failing_from = -1;
    writes.Abandon();
    EXPECT_EQ(writes.Write(over.data(), 10, 0), SQLITE_OK);
    EXPECT_EQ(file.bytes.substr(0, 10), over.substr(0, 10)) << "a small write is written at once";

    file.failing_from = file.writes;
    EXPECT_EQ(writes.Write(over.data(), 10, 20), SQLITE_IOERR_WRITE);
    file.failing_from = -1;
    EXPECT_EQ(writes.Write(over.data(), 10, 40), SQLITE_IOERR_WRITE) << "a failure at once fails the next call too";
    EXPECT_EQ(writes.Finish(), SQLITE_IOERR_WRITE);
    writes.Abandon();
    for (std::size_t at = 0; at < first.size(); at += 32768)
      ASSERT_EQ(writes.Write(first.data() + at, 32768, static_cast<sqlite3_int64>(at)), SQLITE_OK);
    ASSERT_EQ(writes.Write(over.data(), 10, 0), SQLITE_OK);
  }
  EXPECT_EQ(file.bytes.substr(0, 10), over.substr(0, 10)) << "what was left was not written as the writes ended";
}

}  // namespace
}  // namespace trellion::gdb
