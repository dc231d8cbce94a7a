#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "host/geodatabase/sqlite.h"
#include "platform/files.h"
#include "platform/text.h"

namespace trellion::gdb {
namespace {

constexpr const char* kFind = "SELECT a FROM t WHERE a = ?";

/// Whether the statement prepares, and then whether it finds a row.
struct Outcome {
  bool prepared;
  bool found;
  bool operator==(const Outcome&) const = default;
};

template <class... Values>
Outcome Try(Connection& database, const char* sql, const Values&... values) {
  Statement statement;
  if (FAILED(database.Prepare(&statement, sql, values...))) return {false, false};
  return {true, statement.Step() == S_OK};
}

// A statement that was run before is run again, so it must behave just as one prepared anew: bound to nothing, and
// reading the schema as it is now, also after a change that was taken back.
// GDAL and PROJ name the shared SQLite, and each SQLite in a process drops the other's locks on a file as it closes the
// file, so the libraries that a program loads must be bound to the SQLite that the program holds, also once the shared
// one is loaded beside it.
TEST(Connection, IsTheOneSqliteOfTheProcess) {
  void* shared = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(shared, nullptr) << dlerror();
  for (const auto& [name, function] : {std::pair{"sqlite3_open_v2", reinterpret_cast<void*>(&sqlite3_open_v2)},
                                       std::pair{"sqlite3_close", reinterpret_cast<void*>(&sqlite3_close)}})
    EXPECT_EQ(dlsym(RTLD_DEFAULT, name), function) << name;
  dlclose(shared);
}

TEST(Connection, RunsAStatementAgainAsIfItWereNew) {
  Connection database;
  ASSERT_EQ(database.Open({}, true), S_OK);
  ASSERT_EQ(database.Script("CREATE TABLE t (a); INSERT INTO t VALUES (1)"), S_OK);

  EXPECT_EQ(Try(database, kFind, std::int64_t{1}), (Outcome{true, true}));
  EXPECT_EQ(Try(database, kFind), (Outcome{true, false})) << "a value stayed bound";

  for (const char* change : {"ALTER TABLE t ADD COLUMN b", "CREATE TABLE u (b)"}) {
    const bool is_new_column = std::string_view(change).starts_with("ALTER");
    const char* const find = is_new_column ? "SELECT b FROM t" : "SELECT b FROM u";
    ASSERT_EQ(database.Script("SAVEPOINT change"), S_OK);
    ASSERT_EQ(database.Run(change), S_OK);
    EXPECT_EQ(Try(database, find), (Outcome{true, is_new_column})) << change;
    ASSERT_EQ(database.Script("ROLLBACK TO change"), S_OK);
    EXPECT_EQ(Try(database, find), (Outcome{false, false})) << "what was taken back is there: " << change;
  }

  EXPECT_EQ(Try(database, kFind, std::int64_t{1}), (Outcome{true, true}));
  ASSERT_EQ(database.Script("DROP TABLE t; CREATE TABLE t (c)"), S_OK);
  EXPECT_EQ(Try(database, kFind, std::int64_t{1}), (Outcome{false, false})) << "a dropped column is there";
}

std::int64_t CountRows(Connection& database) {
  Statement count;
  return database.First(&count, "SELECT count(*) FROM t") == S_OK ? count.Integer(0) : -1;
}

// A savepoint keeps the pages that it changes in memory up to a point, and then moves all of them to a temporary file
// at once: a change of more than that must neither read as a full disk nor undo short.
TEST(Connection, SavesAndUndoesASavepointThatOutgrowsItsMemory) {
  const ScratchFolder folder;
  Connection database;
  ASSERT_EQ(database.Open(Concat(folder.Path(), u"/data.db"), true), S_OK);
  ASSERT_EQ(database.Script("CREATE TABLE t (a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 1200) INSERT INTO t SELECT randomblob(10000) FROM n"),
            S_OK);

  ASSERT_EQ(database.Script("BEGIN; SAVEPOINT change"), S_OK);
  ASSERT_EQ(database.Run("DELETE FROM t"), S_OK) << ToUtf8(TakeErrorInfo(E_FAIL));
  ASSERT_EQ(database.Script("ROLLBACK TO change; RELEASE change"), S_OK);
  EXPECT_EQ(CountRows(database), 1200) << "the undo lost rows";
  ASSERT_EQ(database.Script("SAVEPOINT change; DELETE FROM t; RELEASE change; COMMIT"), S_OK)
      << ToUtf8(TakeErrorInfo(E_FAIL));
  EXPECT_EQ(CountRows(database), 0);
}

// Only a disk without room is told of as full: SQLite says the same of a database at the most pages set for it.
TEST(Connection, TellsOfADatabaseAtItsMostPagesAsSuch) {
  const ScratchFolder folder;
  Connection database;
  ASSERT_EQ(database.Open(Concat(folder.Path(), u"/data.db"), true), S_OK);
  ASSERT_EQ(database.Script("CREATE TABLE t (a); PRAGMA max_page_count = 10"), S_OK);
  const HRESULT inserted = database.Run("INSERT INTO t VALUES (randomblob(1000000))");
  ASSERT_TRUE(FAILED(inserted));
  const std::string said = ToUtf8(TakeErrorInfo(inserted));
  EXPECT_NE(said.find("the most pages that it may hold"), std::string::npos) << said;
  EXPECT_EQ(said.find("disk is full"), std::string::npos) << said;
}

// SQLite stores null for a value that it refused to bind, and the statement still succeeds.
TEST(Connection, RefusesAValueBeyondTheMostBytesOfAFieldRatherThanStoreNull) {
  const ScratchFolder folder;
  Connection database;
  ASSERT_EQ(database.Open(Concat(folder.Path(), u"/data.db"), true), S_OK);
  ASSERT_EQ(database.Script("CREATE TABLE t (a)"), S_OK);
  database.LimitValueBytes(100);
  for (const std::string& value : {std::string(101, 'x'), std::string(101, '\0')}) {
    const HRESULT inserted = database.Run("INSERT INTO t VALUES (?)", std::string_view(value));
    ASSERT_TRUE(FAILED(inserted));
    const std::string said = ToUtf8(TakeErrorInfo(inserted));
    EXPECT_NE(said.find("larger than the 100 bytes that a field may hold"), std::string::npos) << said;
    const HRESULT blob = database.Run("INSERT INTO t VALUES (?)", Blob{value});
    EXPECT_TRUE(FAILED(blob));
    TakeErrorInfo(blob);
  }
  EXPECT_EQ(CountRows(database), 0);
  ASSERT_EQ(database.Run("INSERT INTO t VALUES (?)", std::string_view(std::string(50, 'x'))), S_OK);
  EXPECT_EQ(CountRows(database), 1);
}

// A connection that wrote copies the log into the file as it closes only while no other connection writes, and leaves
// the copy to that one otherwise. SQLite's copy reads the log's header before it looks at what it may copy, and a write
// that started the log afresh in between, once the log was copied whole, had the new log's frames copied, or counted as
// copied, as the old log's, over pages that readers read from the file: they found the database malformed.
TEST(Connection, CopiesTheLogIntoTheFileOnlyWhileNoOtherConnectionWrites) {
  const ScratchFolder folder;
  const String path = Concat(folder.Path(), u"/data.db");
  const auto in_the_file_alone = [&] {
    const String copy = Concat(folder.Path(), u"/alone.db");
    std::error_code failed;
    std::filesystem::copy_file(ToUtf8(path), ToUtf8(copy), std::filesystem::copy_options::overwrite_existing, failed);
    Connection alone;
    return !failed && alone.Open(copy, false, true) == S_OK ? CountRows(alone) : -1;
  };
  {
    Connection made;
    ASSERT_EQ(made.Open(path, true), S_OK);
    ASSERT_EQ(made.Script("PRAGMA journal_mode = WAL; CREATE TABLE t (a)"), S_OK);
  }
  // Open throughout, so that no connection here is the last to close, which SQLite has copy the log itself.
  Connection keeper;
  ASSERT_EQ(keeper.Open(path, false), S_OK);
  ASSERT_EQ(CountRows(keeper), 0);
  Connection other;
  ASSERT_EQ(other.Open(path, false), S_OK);
  for (const bool other_writes : {true, false}) {
    auto writer = std::make_unique<Connection>();
    ASSERT_EQ(writer->Open(path, false), S_OK);
    ASSERT_EQ(writer->Run("INSERT INTO t VALUES (1)"), S_OK);
    if (other_writes) {
      ASSERT_EQ(other.Script("BEGIN IMMEDIATE"), S_OK);
    }
    writer.reset();
    EXPECT_EQ(in_the_file_alone(), other_writes ? 0 : 2) << (other_writes ? "copied beside a write" : "left uncopied");
    if (other_writes) {
      ASSERT_EQ(other.Script("ROLLBACK"), S_OK);
    }
  }
  EXPECT_EQ(CountRows(keeper), 2);
}

std::int64_t CountOf(Connection& database, const char* sql) {
  Statement count;
  return database.First(&count, sql) == S_OK ? count.Integer(0) : -1;
}

// A file of more than 8 MB as it opens is read through a mapping of all of it: what a writer changes there and adds
// beyond it, and what the copy of the log then writes into the file, is read as written by a reader open throughout,
// which reads the old rows until the commit, and once the file is opened anew.
TEST(Connection, ReadsAFileMappedWholeAsItIsChangedAndGrows) {
  const ScratchFolder folder;
  const String path = Concat(folder.Path(), u"/data.db");
  {
    Connection made;
    ASSERT_EQ(made.Open(path, true), S_OK);
    ASSERT_EQ(made.Script("PRAGMA journal_mode = WAL; CREATE TABLE t (id INTEGER PRIMARY KEY, a); WITH RECURSIVE "
                          "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) INSERT INTO t (a) SELECT "
                          "randomblob(10000) FROM n"),
              S_OK);
  }
  const std::uintmax_t bytes = std::filesystem::file_size(ToUtf8(path));
  ASSERT_TRUE(bytes > std::uintmax_t{8} << 20 && bytes < std::uintmax_t{32} << 20) << bytes;
  constexpr const char* kZeroed = "SELECT count(*) FROM t WHERE a = zeroblob(10000)";
  Connection reader;
  ASSERT_EQ(reader.Open(path, false), S_OK);
  ASSERT_EQ(CountRows(reader), 1200);
  auto writer = std::make_unique<Connection>();
  ASSERT_EQ(writer->Open(path, false), S_OK);
  ASSERT_EQ(writer->Script("BEGIN; UPDATE t SET a = zeroblob(10000) WHERE id % 2 = 0; INSERT INTO t (a) SELECT "
                           "zeroblob(10000) FROM t WHERE id <= 600"),
            S_OK);
  EXPECT_EQ(CountOf(reader, kZeroed), 0) << "a change was read before its commit";
  ASSERT_EQ(writer->Script("COMMIT"), S_OK);
  EXPECT_EQ(CountRows(reader), 1800);
  EXPECT_EQ(CountOf(reader, kZeroed), 1200);
  writer.reset();
  EXPECT_EQ(CountOf(reader, kZeroed), 1200) << "after the copy of the log";

  Connection again;
  ASSERT_EQ(again.Open(path, false), S_OK);
  EXPECT_EQ(CountRows(again), 1800);
  EXPECT_EQ(CountOf(again, kZeroed), 1200);
  Statement check;
  ASSERT_EQ(again.First(&check, "PRAGMA integrity_check"), S_OK);
  EXPECT_EQ(check.Text(0), u"ok");
}

TEST(Connection, AStatementMayOutliveIt) {
  Statement kept;
  {
    auto database = std::make_unique<Connection>();
    ASSERT_EQ(database->Open({}, true), S_OK);
    ASSERT_EQ(database->First(&kept, "SELECT 1"), S_OK);
    Statement returned;
    ASSERT_EQ(database->First(&returned, "SELECT 2"), S_OK);
  }
  EXPECT_EQ(kept.Integer(0), 1);
}

}  // namespace
}  // namespace trellion::gdb
