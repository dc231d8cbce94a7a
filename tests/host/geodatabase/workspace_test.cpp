/*
 * Exercises a geodatabase, a folder whose data.gpkg is an SQLite database, through the workspace
 * interfaces, and checks the outcome in the file itself, by a second connection, a forked writer
 * or GDAL's command line tools. The tests start from the fixture's open workspace_ on city.gdb
 * inside folder_. Many of them reset workspace_ and their tables first, because what they test
 * depends on when the last reference lets the database close. An EditSession that leaves its scope
 * without Save takes its changes back, and the tests rely on that for their rollbacks. Helpers
 * near the middle run outside programs and read back what those see.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/graph/graph_format.h"
#include "host/geodatabase/sqlite.h"
#include "platform/scope_exit.h"
#include "tests/support/sample_tables.h"

namespace trellion {
namespace {

using WorkspaceTest = GeodatabaseTest;

// Nests an edit session in a transaction and checks both ways out: a session dropped without Save
// undoes schema, rows and documents alike, and a saved one still falls with the transaction around
// it.
TEST_F(WorkspaceTest, BracketsNestAndRollBackEverything) {
  const ComPtr<ITable> kept = MakeNames(*workspace_, u"Kept", {u"old"});
  // Opens the same folder by another spelling. The transaction begun through this workspace has to
  // cover writes made through workspace_ and kept, so both paths must lead to one shared database
  // state.
  ComPtr<IWorkspace> again;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"./city.gdb"), &again)));
  const auto transaction = As<IWorkspaceTransaction>(again);

  ASSERT_TRUE(Succeeded(transaction->BeginTransaction()));
  ASSERT_TRUE(Succeeded(InsertRows(*kept, {{u"outer"}})));
  // Declared outside the block so that the handle outlives the rollback of its table's creation
  // and can be tried afterwards.
  ComPtr<ITable> undone;
  {
    EditSession edits;
    ASSERT_TRUE(Succeeded(edits.Start(*kept)));
    EXPECT_TRUE(again->IsBeingEdited());
    undone = MakeNames(*workspace_, u"Undone", {u"x"});
    ASSERT_TRUE(Succeeded(workspace_->WriteDocument(u"layer", u"Route", "bytes")));
    ASSERT_TRUE(Succeeded(kept->AddField({u"More"})));
    ASSERT_TRUE(Succeeded(kept->Delete()));
  }
  // The session's end undid the deletion of Kept and the added field, but "outer", inserted before
  // the session started, stays because it belongs to the transaction.
  EXPECT_EQ(ColumnText(*kept, u"Name"), "old,outer");
  EXPECT_EQ(kept->FindField(u"More"), kNoField);
  // The handle is still valid as an object, but its table was rolled back, so a write through it
  // must report that the table is not found.
  EXPECT_EQ(InsertRows(*undone, {{u"y"}}), data_error::kNotFound);
  EXPECT_TRUE(workspace_->DocumentNames(u"layer").empty());

  EditSession saved;
  ASSERT_TRUE(Succeeded(saved.Start(*kept)));
  ASSERT_TRUE(Succeeded(InsertRows(*kept, {{u"inner"}})));
  ASSERT_TRUE(Succeeded(saved.Save()));
  // Saving the inner session merely hands its row to the open transaction. Aborting that takes
  // back both "outer" and "inner" and leaves the row from before BeginTransaction.
  ASSERT_TRUE(Succeeded(transaction->AbortTransaction()));
  EXPECT_EQ(ColumnText(*kept, u"Name"), "old");
}

// A bracket begun before its transaction has changed anything is taken back by taking the transaction back to where it
// began, which stays open with the write lock held; one begun after a change takes back only its own.
TEST_F(WorkspaceTest, ABracketBegunBeforeAnyChangeTakesBackItsOwnAndKeepsTheTransaction) {
  const ComPtr<ITable> kept = MakeNames(*workspace_, u"Kept", {u"old"});
  gdb::Connection other;
  ASSERT_EQ(other.Open(PathTo(u"city.gdb/data.gpkg"), false), S_OK);
  // The lock that this connection asks for below is held by the same thread, so it could not come
  // free during a wait.
  other.SetWaiting(false);
  const auto transaction = As<IWorkspaceTransaction>(workspace_);

  ASSERT_TRUE(Succeeded(transaction->BeginTransaction()));
  {
    EditSession first;
    ASSERT_TRUE(Succeeded(first.Start(*kept)));
    {
      EditSession within;
      ASSERT_TRUE(Succeeded(within.Start(*kept)));
      ASSERT_TRUE(Succeeded(InsertRows(*kept, {{u"undone"}})));
      ASSERT_TRUE(Succeeded(workspace_->WriteDocument(u"layer", u"Route", "bytes")));
    }
    // Nothing had changed before within began, so this is the case of going back to the
    // transaction's start. Both the row and the document must be gone.
    EXPECT_EQ(ColumnText(*kept, u"Name"), "old");
    EXPECT_TRUE(workspace_->DocumentNames(u"layer").empty());
    // BEGIN IMMEDIATE asks SQLite for the write lock at once. Its refusal shows that undoing
    // within did not end the outer transaction, which would have let another writer in between.
    EXPECT_EQ(other.Script("BEGIN IMMEDIATE"), data_error::kLocked);
    ClearErrorInfo();

    // Unchanged again, and changed once more before the next bracket, which so holds a savepoint of its own.
    ASSERT_TRUE(Succeeded(InsertRows(*kept, {{u"first"}})));
    {
      EditSession after;
      ASSERT_TRUE(Succeeded(after.Start(*kept)));
      ASSERT_TRUE(Succeeded(InsertRows(*kept, {{u"undone"}})));
    }
    EXPECT_EQ(ColumnText(*kept, u"Name"), "old,first");
    // Save keeps "first" in the transaction, so the next session begins after a change and its
    // rollback must stop short of that row.
    ASSERT_TRUE(Succeeded(first.Save()));
  }
  {
    EditSession second;
    ASSERT_TRUE(Succeeded(second.Start(*kept)));
    ASSERT_TRUE(Succeeded(InsertRows(*kept, {{u"undone"}})));
  }
  EXPECT_EQ(ColumnText(*kept, u"Name"), "old,first");
  ASSERT_TRUE(Succeeded(transaction->CommitTransaction()));
  EXPECT_EQ(ColumnText(*kept, u"Name"), "old,first");
  // Read through the separate connection, which sees committed data alone, so this proves that the
  // commit reached the database and not just the view of the connection that wrote it.
  gdb::Statement names;
  ASSERT_EQ(other.First(&names, "SELECT group_concat(Name) FROM Kept"), S_OK);
  EXPECT_EQ(ToUtf8(names.Text(0)), "old,first");
}

TEST_F(WorkspaceTest, PathsAndNames) {
  ComPtr<IFeatureDataset> dataset;
  ComPtr<ITable> table;
  ASSERT_TRUE(Succeeded(workspace_->CreateFeatureDataset(u"Streets", Epsg(kWebMercator).Get(), &dataset)));
  // The shape field names no spatial reference. The feature class takes that of its feature
  // dataset, which the check of WellKnownId further down confirms.
  ASSERT_TRUE(Succeeded(dataset->CreateTable(u"Streets", {ShapeField({GeometryType::Point})}, &table)));
  ASSERT_TRUE(Succeeded(dataset->CreateTable(u"Turns", {}, &table)));
  // Without a shape field the result is a plain table, so asking it for the feature class
  // interface gives null.
  EXPECT_FALSE(As<IFeatureClass>(table));

  // Names match without regard to case and either slash separates them. Where a feature dataset
  // and a feature class share a name, the short path means the dataset, and the class needs both
  // parts. A table in a feature dataset is not found by a path that leaves the dataset out or
  // names a wrong one.
  const std::pair<StringView, std::optional<DatasetType>> paths[] = {
      {u"city.gdb/", DatasetType::Workspace},
      {u"city.gdb/streets", DatasetType::FeatureDataset},
      {u"city.gdb\\Streets\\Streets", DatasetType::FeatureClass},
      {u"city.gdb/Turns", std::nullopt},  // Or an output of this name would overwrite the one in the feature dataset.
      {u"city.gdb/Other/Turns", std::nullopt},
      {u"town.gdb/Streets", std::nullopt},
  };
  for (const auto& [path, type] : paths) EXPECT_EQ(DatasetTypeAt(PathTo(path)), type) << ToUtf8(path);
  // OpenTable takes a bare name, unlike a path: it finds the feature class Streets although it
  // lies inside the feature dataset.
  ASSERT_TRUE(Succeeded(workspace_->OpenTable(u"Streets", &table)));
  EXPECT_EQ(table->SpatialReference()->WellKnownId(), kWebMercator);

  // Table names are unique across the whole workspace, ignoring case, so "TURNS" collides with the
  // Turns inside the feature dataset. Feature dataset names are compared the same way.
  EXPECT_EQ(workspace_->CreateTable(u"TURNS", {}, &table), data_error::kTableExists);
  ComPtr<IFeatureDataset> second;
  EXPECT_EQ(workspace_->CreateFeatureDataset(u"streets", nullptr, &second), data_error::kFeatureDatasetExists);
  using namespace std::literals;
  // The sv suffix matters for the last name: it keeps all three characters of "c\0d", while a
  // conversion from a plain pointer would stop at the null character and test the valid name "c".
  for (const StringView name : {u""sv, u"1st"sv, u"a\"b"sv, u"../x"sv, u"gpkg_contents"sv, u"S\uFFFD"sv, u"c\0d"sv}) {
    EXPECT_EQ(workspace_->CreateTable(name, {}, &table), E_INVALIDARG) << ToUtf8(name);
    // The tables of earlier rounds stay in place, so ValidTableName has to give a name that is
    // both legal and still free.
    EXPECT_TRUE(Succeeded(workspace_->CreateTable(workspace_->ValidTableName(name), {}, &table)));
  }

  // Deleting a feature dataset deletes the tables in it as well, which frees their names for the
  // whole workspace.
  ASSERT_TRUE(Succeeded(dataset->Delete()));
  EXPECT_FALSE(workspace_->IsNameTaken(u"Turns"));
}

// Creates several tables by one call and checks that they come back in the order asked for, that a
// failure partway leaves none of them, and that all of it is still there after closing and
// reopening.
TEST_F(WorkspaceTest, TablesMadeTogetherAreMadeInOrderAllOrNone) {
  ComPtr<IFeatureDataset> dataset;
  ASSERT_TRUE(Succeeded(workspace_->CreateFeatureDataset(u"Layer", Epsg(kWebMercator).Get(), &dataset)));
  const FieldDomain kinds{u"Kinds", {{1, u"Stop"}}};
  const TableSchema made[] = {
      {u"Layer_Stops", {ShapeField({GeometryType::Point}), {.name = u"Kind", .default_value = 1, .domain = kinds}}},
      {u"Layer_Notes", {{u"Text", FieldType::Text}}},
  };
  std::vector<ComPtr<ITable>> tables;
  ASSERT_TRUE(Succeeded(dataset->CreateTables(made, &tables)));
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->Name(), u"Layer_Stops");
  EXPECT_EQ(tables[0]->SpatialReference()->WellKnownId(), kWebMercator);
  // Text is the one field in this schema, yet its index is 1, because the table has a field of its
  // own ahead of those listed.
  EXPECT_EQ(tables[1]->FindField(u"Text"), 1);
  ASSERT_TRUE(Succeeded(InsertRows(*tables[1], {{u"kept"}})));

  using Batch = std::vector<TableSchema>;
  // Each batch starts with a table that could be made and fails at the second: a name taken in
  // another case, a name repeated within the batch, and an illegal field name. That Undone is not
  // taken afterwards shows that the first table was rolled back.
  const std::pair<Batch, HRESULT> refused[] = {
      {{{u"Undone", {}}, {u"layer_stops", {}}}, data_error::kTableExists},
      {{{u"Undone", {}}, {u"UNDONE", {}}}, data_error::kTableExists},
      {{{u"Undone", {}}, {u"Bad", {{u"no good"}}}}, E_INVALIDARG},
  };
  for (const auto& [batch, failure] : refused) {
    EXPECT_EQ(dataset->CreateTables(batch, &tables), failure) << ToUtf8(batch[1].name);
    EXPECT_FALSE(workspace_->IsNameTaken(u"Undone")) << ToUtf8(batch[1].name);
  }

  // Every reference must go before the reopening, or the checks below could be answered from the
  // state still in memory rather than from the file.
  workspace_.Reset();
  dataset.Reset();
  tables.clear();
  ComPtr<IWorkspace> again;
  ComPtr<ITable> notes;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"city.gdb"), &again)));
  ASSERT_TRUE(Succeeded(again->OpenFeatureDataset(u"Layer", &dataset)));
  std::vector<String> names;
  for (const DatasetEntry& entry : dataset->Contents()) names.push_back(entry.name);
  // Stops before Notes is the order of creation, not of the alphabet, so the order itself is
  // stored.
  EXPECT_THAT(names, testing::ElementsAre(u"Layer_Stops", u"Layer_Notes"));
  // The domain was given just as part of a field, yet it is listed among the workspace's domains
  // after reopening.
  EXPECT_THAT(again->Domains(), testing::ElementsAre(kinds));
  ASSERT_TRUE(Succeeded(again->OpenTable(u"Layer_Notes", &notes)));
  EXPECT_EQ(ColumnText(*notes, u"Text"), "kept");
}

// The graph of a network is a file beside the database, which SQLite does not roll back. The test
// checks that it follows the edit session anyway: a discarded build removes its file, a saved one
// removes the file it replaces, and deleting the dataset removes the last.
TEST_F(WorkspaceTest, AGraphFileGoesWithItsTransaction) {
  ComPtr<IFeatureDataset> dataset;
  ComPtr<IStoredNetwork> network;
  ASSERT_TRUE(Succeeded(workspace_->CreateFeatureDataset(u"Transport", nullptr, &dataset)));
  ASSERT_TRUE(Succeeded(dataset->AddNetwork(u"Roads", "definition", &network)));
  // The signature at the start is what marks the content as a graph; the dots after it are filler,
  // since these tests never load the file.
  const std::string graph = std::string(engine::format::kSignature.data(), engine::format::kSignature.size()) + "...";
  // Runs one build inside its own session. ReplaceGraphFile comes first because it gives the path
  // to write to, and the file is written before the session ends, so that its fate is decided by
  // Save or Discard.
  const auto build = [&](bool save) {
    EditSession edits;
    String path;
    EXPECT_TRUE(Succeeded(edits.Start(*network)) && Succeeded(network->ReplaceGraphFile(&path)));
    EXPECT_TRUE(Succeeded(WriteFile(path, graph)) && Succeeded(save ? edits.Save() : edits.Discard()));
    return path;
  };
  const String first = build(true);
  EXPECT_FALSE(PathExists(build(false)));
  EXPECT_TRUE(network->GraphFile() == first && PathExists(first));
  // What builds that were killed while writing leave: a draft that has its first bytes, and one that has none yet.
  const String drafts[] = {PathTo(u"city.gdb/network-9-0123456789abcdef.graph.partial"),
                           PathTo(u"city.gdb/network-12-fedcba9876543210.graph.partial")};
  ASSERT_TRUE(Succeeded(WriteFile(drafts[0], graph)) && Succeeded(WriteFile(drafts[1], "")));
  const String second = build(true);
  // A saved build clears away the graph it replaces and also both abandoned drafts, including the
  // empty one.
  EXPECT_TRUE(PathExists(second) && !PathExists(first) && !PathExists(drafts[0]) && !PathExists(drafts[1]));
  ASSERT_TRUE(Succeeded(dataset->Delete()));
  EXPECT_FALSE(PathExists(second));
}

TEST_F(WorkspaceTest, TheSweepOfGraphFilesLeavesTheUsersFiles) {
  const std::string graph = std::string(engine::format::kSignature.data(), engine::format::kSignature.size()) + "...";
  // Named as no build names a file, or holding what no build writes.
  const std::pair<StringView, std::string> kept[] = {
      {u"network.graph", graph},
      {u"mynetwork.graph", graph},
      {u"network-old.graph", graph},
      {u"network-3-copy.graph", graph},
      {u"network-2-x.graph", "a note"},
      {u"network-1-aaaa.graph.partial", graph},
      {u"network-9-mine.graph.partial", ""},
      {u"network--0123456789abcdef.graph", graph},
      {u"network-4-0123456789ABCDEF.graph", graph},
      {u"network-4-0123456789abcdef0.graph", graph},
      {u"network-4-0123456789abcdef.graph.old", graph},
      {u"network-4-0123456789abcdef.graph", "my own notes"},
      {u"network-4-0123456789abcdef.graph", ""},
      {u"network-5-0123456789abcdef.graph.partial", "TRL"},
  };
  // This name has the full pattern: a number, sixteen lowercase hexadecimal digits and the ending.
  // It also holds the signature, and no network refers to it, so it must go. The names to be kept
  // each miss one point, for instance by seventeen digits, capitals or other content.
  const String orphan = PathTo(u"city.gdb/network-7-00112233445566ff.graph");
  for (const auto& [name, bytes] : kept) {
    const String path = JoinPath(PathTo(u"city.gdb"), name);
    // The orphan is written anew in each round, so that a round passes just when the sweep ran and
    // still spared the other file.
    ASSERT_TRUE(Succeeded(WriteFile(path, bytes)) && Succeeded(WriteFile(orphan, graph)));
    ComPtr<IFeatureDataset> dataset;
    ComPtr<IStoredNetwork> network;
    ASSERT_TRUE(Succeeded(workspace_->CreateFeatureDataset(u"Transport", nullptr, &dataset)));
    ASSERT_TRUE(Succeeded(dataset->AddNetwork(u"Roads", "definition", &network)));
    {
      EditSession edits;
      String built;
      ASSERT_TRUE(Succeeded(edits.Start(*network)) && Succeeded(network->ReplaceGraphFile(&built)));
      ASSERT_TRUE(Succeeded(WriteFile(built, graph)) && Succeeded(edits.Save()));
    }
    EXPECT_TRUE(PathExists(path)) << ToUtf8(name);
    EXPECT_FALSE(PathExists(orphan)) << ToUtf8(name);
    // Both must go before the next round: it creates Transport again, and two entries in the list
    // use the same file name with different bytes.
    ASSERT_TRUE(Succeeded(dataset->Delete()) && Succeeded(RemovePath(path)));
  }
}

// The folder of a scratch workspace lives as long as anything refers to it. The table alone keeps
// it, and dropping the table removes it from disk.
TEST_F(WorkspaceTest, AScratchWorkspaceGoesWithItsLastUser) {
  ComPtr<IWorkspace> scratch;
  ASSERT_TRUE(Succeeded(CreateScratchWorkspace(&scratch)));
  ComPtr<ITable> table = MakeNames(*scratch, u"T", {u"a"});
  // Taken now because no object is left to ask once the last reference has gone.
  const String path = scratch->CatalogPath();
  scratch.Reset();
  EXPECT_EQ(DatasetTypeAt(table->CatalogPath()), DatasetType::Table);
  table.Reset();
  EXPECT_FALSE(PathExists(path));
}

/// Stops once with a small change made, and again with one too large for the page cache, which reaches the file.
[[noreturn]] void WriteAndStop(StringView path) {
  ComPtr<ITable> table;
  EditSession edits;
  // The session is never saved, so the truncation stays uncommitted while the process stands
  // still. SIGSTOP suspends it right here, and SIGCONT from the parent lets it go on with the next
  // line.
  if (OpenDataset(path, &table) == S_OK && edits.Start(*table) == S_OK && table->Truncate() == S_OK) raise(SIGSTOP);
  // Five rows of 8,000,000 characters come to at least 40 million bytes, which forces SQLite to
  // spill uncommitted pages to disk.
  if (InsertRows(*table, std::vector<std::vector<Variant>>(5, {String(8'000'000, u'x')})) == S_OK) raise(SIGSTOP);
  // Reached when a step failed. Leaving by _exit keeps the forked child from returning into the
  // test and from running the exit handlers it shares with the parent.
  _exit(1);
}

// WUNTRACED makes waitpid return for a stopped child as well as for one that ended. A writer that
// failed and exited therefore gives false instead of leaving the parent waiting.
bool HasStopped(pid_t process) {
  int status = 0;
  return waitpid(process, &status, WUNTRACED) == process && WIFSTOPPED(status);
}

/// What a command that another program runs writes.
std::string OutputOf(const String& command) {
  std::string out;
  if (FILE* const pipe = popen(ToUtf8(command).c_str(), "r")) {
    for (char block[512]; const std::size_t size = fread(block, 1, sizeof block, pipe);) out.append(block, size);
    pclose(pipe);
  }
  return out;
}

/// The rows of the table T as another program reads them.
std::string ReadByGdal(StringView folder) {
  // ogrinfo prints a line such as "names (String) = old,new". The label is 17 characters long, so
  // the value starts at at + 17 and runs to the end of the line. Without the label the whole
  // output is returned, so that a failed comparison shows what ogrinfo said.
  const std::string out = OutputOf(
      Concat(u"ogrinfo -ro -q '", folder, u"/city.gdb/data.gpkg' -sql 'SELECT group_concat(Name) AS names FROM T'"));
  const std::size_t at = out.find("names (String) = ");
  return at == std::string::npos ? out : out.substr(at + 17, out.find('\n', at) - at - 17);
}

TEST_F(WorkspaceTest, AWriterKeepsASecondOutButNotItsReadersAndLeavesNothingWhenKilled) {
  setenv("TRELLION_WRITE_WAIT", "0.5", 1);
  // Removes the variable however the test ends, so that the short wait does not carry over into
  // later tests.
  const ScopeExit usual_wait([] { unsetenv("TRELLION_WRITE_WAIT"); });
  MakeNames(*workspace_, u"T", {u"old"});
  // Closed before the fork, because an SQLite connection must not be carried into a child process.
  // Parent and child each open their own.
  workspace_.Reset();
  const String path = PathTo(u"city.gdb/T");
  const pid_t writer = fork();
  if (writer == 0) WriteAndStop(path);
  // Blocks until the writer holds its uncommitted truncation, so the checks below do not depend on
  // timing.
  ASSERT_TRUE(HasStopped(writer));

  ComPtr<ITable> table;
  EXPECT_TRUE(Succeeded(OpenDataset(path, &table)) && ColumnText(*table, u"Name") == "old");
  EXPECT_TRUE(table && InsertRows(*table, {{u"refused"}}) == data_error::kLocked);
  EXPECT_THAT(ToUtf8(DescribeFailure(data_error::kLocked)),
              testing::HasSubstr("\", and this command gave up after waiting 0.5 seconds for it, as TRELLION_WRITE_WAIT "
                                 "sets. Try again when it has finished, or set TRELLION_WRITE_WAIT higher to wait "
                                 "longer."));
  table.Reset();

  // A change too large for memory reaches the file, and readers, ours and other programs', still see what was saved.
  kill(writer, SIGCONT);
  ASSERT_TRUE(HasStopped(writer));
  EXPECT_TRUE(Succeeded(OpenDataset(path, &table)) && ColumnText(*table, u"Name") == "old");
  EXPECT_EQ(ReadByGdal(folder_.Path()), "old");
  table.Reset();

  // SIGKILL ends even a process that is stopped, and gives it no chance to roll back. Waiting for
  // it makes sure that its locks are gone before the file is opened again.
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  ASSERT_TRUE(Succeeded(OpenDataset(path, &table)));
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"new"}})));
  // "old" is back in spite of the truncation and none of the large rows are there, so the
  // unfinished transaction left no trace and no lock.
  EXPECT_EQ(ColumnText(*table, u"Name"), "old,new");
  EXPECT_EQ(ReadByGdal(folder_.Path()), "old,new");
}

/// The names in T that a copy of the geodatabase's file finds without its log. Another process copies it, since closing
/// a file of its own would let go of the locks that SQLite holds on it in this one.
std::string NamesInTheFileAlone(StringView folder) {
  // Copies data.gpkg without the -wal file beside it. Commits that SQLite has not yet moved from
  // the log into the main file are therefore missing from the copy, which is what the callers want
  // to tell apart.
  const String copy = JoinPath(folder, u"alone.gpkg");
  if (std::system(ToUtf8(Concat(u"cp '", folder, u"/city.gdb/data.gpkg' '", copy, u"'")).c_str()) != 0)
    return "uncopied";
  gdb::Connection database;
  gdb::Statement names;
  if (database.Open(copy, false, true) != S_OK || database.First(&names, "SELECT group_concat(Name) FROM T") != S_OK)
    return "unreadable";
  return ToUtf8(names.Text(0));
}

// A run holds each geodatabase that it opens from its validation to its end, so that it reads the schema once. Held,
// the geodatabase still lets other programs read and write, sees what they saved, and is read anew once another file
// is moved into its place; as the hold ends, it is closed, and data.gpkg alone holds every change.
TEST_F(WorkspaceTest, AGeodatabaseHeldOpenStaysTrueAndIsInItsFileOnceLetGo) {
  MakeNames(*workspace_, u"T", {u"old"});
  workspace_.Reset();
  const String path = PathTo(u"city.gdb/T");
  // Opens the table anew and lets it go on every call, so under a hold it shows what a fresh
  // opening is given by the geodatabase that is kept open.
  const auto names = [&] {
    ComPtr<ITable> table;
    return Succeeded(OpenDataset(path, &table)) ? ColumnText(*table, u"Name") : "unopened";
  };
  const auto append = [&](StringView name) {
    ComPtr<ITable> table;
    return Succeeded(OpenDataset(path, &table)) && Succeeded(InsertRows(*table, {{String(name)}}));
  };
  {
    const GeodatabasesHeldOpen held;
    ASSERT_TRUE(append(u"ours"));
    // Let go of, it is still open: its change is in the log alone.
    EXPECT_EQ(NamesInTheFileAlone(folder_.Path()), "old");

    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csv"), "Name,Other\ntheirs,\n")));
    const String theirs = Concat(u"cd '", folder_.Path(), u"' && ogr2ogr -append -nln T city.gdb/data.gpkg more.csv");
    ASSERT_EQ(std::system(ToUtf8(theirs).c_str()), 0);
    EXPECT_EQ(ReadByGdal(folder_.Path()), "old,ours,theirs");
    EXPECT_EQ(names(), "old,ours,theirs");
    ASSERT_TRUE(append(u"again"));
    EXPECT_EQ(ReadByGdal(folder_.Path()), "old,ours,theirs,again");
  }
  // The hold has ended and nothing else refers to the geodatabase, so its closing has moved the
  // log into the main file.
  EXPECT_EQ(NamesInTheFileAlone(folder_.Path()), "old,ours,theirs,again");

  {
    const GeodatabasesHeldOpen held;
    // Besides checking the rows, this opens the geodatabase under the new hold, so that the file
    // is replaced while it is being held.
    EXPECT_EQ(names(), "old,ours,theirs,again");
    const String moved = PathTo(u"moved.gpkg");
    ASSERT_EQ(std::system(ToUtf8(Concat(u"cp '", PathTo(u"city.gdb/data.gpkg"), u"' '", moved, u"'")).c_str()), 0);
    {
      // The block closes this connection before the rename, which moves moved.gpkg alone and would
      // leave behind any changes still in a log.
      gdb::Connection other;
      ASSERT_EQ(other.Open(moved, false), S_OK);
      ASSERT_EQ(other.Script("DELETE FROM T WHERE Name <> 'old'"), S_OK);
    }
    ASSERT_TRUE(Succeeded(RenamePath(moved, PathTo(u"city.gdb/data.gpkg"))));
    EXPECT_EQ(names(), "old");
  }
  // Ending the hold must not write anything of the replaced database into the new file.
  EXPECT_EQ(NamesInTheFileAlone(folder_.Path()), "old");
}

// Closed while the run still holds it, as before it is packed, a geodatabase has all of it in data.gpkg and nothing
// beside it; while a table of it is still open it stays open, since the table could write after the copy.
TEST_F(WorkspaceTest, AGeodatabaseClosedWhileHeldIsWholeInItsFileAloneOnceNothingRefersToIt) {
  // Let go before the hold starts, so that the opening below takes place under the hold.
  workspace_.Reset();
  const GeodatabasesHeldOpen held;
  ComPtr<ITable> table;
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"city.gdb"), &workspace_)));
  table = MakeNames(*workspace_, u"T", {u"held"});
  workspace_.Reset();

  const HRESULT in_use = CloseGeodatabase(PathTo(u"city.gdb"));
  EXPECT_THAT(ToUtf8(DescribeFailure(in_use)), testing::HasSubstr("still in use"));
  // T was created after the opening and is still in the log alone, so the copied file has no such
  // table and the query fails. It also shows that the refused close changed nothing.
  EXPECT_EQ(NamesInTheFileAlone(folder_.Path()), "unreadable");
  table.Reset();

  ASSERT_TRUE(Succeeded(CloseGeodatabase(PathTo(u"city.gdb"))));
  StringArray files;
  ASSERT_TRUE(Succeeded(ListFolder(PathTo(u"city.gdb"), &files)));
  // The folder listing shows that SQLite's log and shared memory files are gone too, so copying
  // data.gpkg by itself now takes everything.
  EXPECT_THAT(files, testing::ElementsAre(u"data.gpkg"));
  EXPECT_EQ(NamesInTheFileAlone(folder_.Path()), "held");
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"city.gdb/T"), &table)));
  EXPECT_EQ(ColumnText(*table, u"Name"), "held");
}

TEST_F(WorkspaceTest, AGeodatabaseOnAReadOnlyMountIsReadAndRefusesChanges) {
  MakeNames(*workspace_, u"T", {u"kept"});
  workspace_.Reset();
  const String mounted = PathTo(u"mounted");
  ASSERT_TRUE(Succeeded(CreateFolders(mounted)));
  // Two steps, because a bind mount takes over the flags of its source and becomes read-only by
  // the remount. The folder is mounted onto a subfolder of itself, which leaves the original path
  // writable.
  const std::string mount = ToUtf8(Concat(u"mount --bind '", folder_.Path(), u"' '", mounted, u"' 2>/dev/null && ",
                                          u"mount -o remount,ro,bind '", mounted, u"'"));
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "Only a process that may mount can make a read-only mount.";
  const ScopeExit unmount([&] { std::system(ToUtf8(Concat(u"umount '", mounted, u"'")).c_str()); });

  // Declared after the unmounting guard and so destroyed before it. An open database file would
  // keep the mount busy and make umount fail.
  ComPtr<ITable> table;
  ASSERT_TRUE(Succeeded(OpenDataset(JoinPath(mounted, u"city.gdb/T"), &table)));
  EXPECT_EQ(ColumnText(*table, u"Name"), "kept");
  const HRESULT refused = InsertRows(*table, {{u"refused"}});
  EXPECT_TRUE(FAILED(refused));
  EXPECT_THAT(ToUtf8(DescribeFailure(refused)), testing::HasSubstr("is read-only: nothing was changed."));
  table.Reset();
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"city.gdb/T"), &table)));
  EXPECT_EQ(ColumnText(*table, u"Name"), "kept");
}

TEST_F(WorkspaceTest, ADeletedGeodatabaseCanBeMadeAfresh) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {u"old"});
  ASSERT_TRUE(Succeeded(workspace_->Delete()));
  ASSERT_TRUE(Succeeded(CreateGeodatabase(PathTo(u"city.gdb"), &workspace_)));
  EXPECT_TRUE(workspace_->Contents().empty());
  // The old table belongs to the deleted geodatabase. A write through it must fail rather than
  // reach the new one that now lies at the same path.
  EXPECT_TRUE(FAILED(InsertRows(*table, {{u"lost"}})));
}

TEST_F(WorkspaceTest, SeesWhatAnotherProcessHasSaved) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {u"ours"});
  const std::int64_t stamp = table->ChangeStamp();
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"more.csv"), "Name,Other\ntheirs,\n")));
  const String append = Concat(u"cd '", folder_.Path(), u"' && ogr2ogr -append -nln T city.gdb/data.gpkg more.csv");
  ASSERT_EQ(std::system(ToUtf8(append).c_str()), 0);
  // The stamp has to move for a commit by another process too, or whoever compares stamps would go
  // on using old rows.
  EXPECT_NE(table->ChangeStamp(), stamp);
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"ours"}})));
  // The row from ogr2ogr took id 2, so the next one here must get 3. An id counted on from what
  // this process last wrote would collide.
  EXPECT_EQ(ColumnText(*table, u"ObjectID"), "1,2,3");
}

TEST_F(WorkspaceTest, KeepsTrueASpatialIndexThatAnotherProgramAdded) {
  ComPtr<ITable> streets;
  ASSERT_TRUE(Succeeded(workspace_->CreateTable(
      u"Streets", {ShapeField({GeometryType::Polyline, Epsg(32632)}), {u"Name", FieldType::Text}}, &streets)));
  // The box of each line is easy to tell: from x to x + 10 and from y to y + 5.
  const auto line = [](double x, double y) { return MakeGeometry(LineShape({{x, y}, {x + 10, y + 5}})); };
  ASSERT_TRUE(Succeeded(InsertRows(*streets, {{line(0, 0), u"a"}, {line(100, 0), u"b"}})));
  // CreateSpatialIndex is a function of GDAL's. It adds an R-tree table and triggers that call
  // functions such as ST_MinX, which plain SQLite lacks, so later writes to Streets depend on the
  // writing connection.
  const String add_index =
      Concat(u"cd '", folder_.Path(),
             u"' && ogrinfo -q city.gdb/data.gpkg -sql \"SELECT CreateSpatialIndex('Streets','Shape')\"");
  ASSERT_EQ(std::system(ToUtf8(add_index).c_str()), 0);

  // Each kind of write: rows added, with and without a shape, a shape moved and a row removed.
  ASSERT_TRUE(Succeeded(InsertRows(*streets, {{line(20, 30), u"c"}, {Variant::Null(), u"none"}})));
  ComPtr<IRow> row;
  ASSERT_TRUE(Succeeded(streets->GetRow(1, &row)));
  ASSERT_TRUE(Succeeded(row->SetValue(streets->FindField(u"Shape"), line(-50, -40))));
  ASSERT_TRUE(Succeeded(row->Store()));
  ASSERT_TRUE(Succeeded(streets->GetRow(2, &row)));
  ASSERT_TRUE(Succeeded(row->Delete()));

  gdb::Connection database;
  ASSERT_TRUE(Succeeded(database.Open(PathTo(u"city.gdb/data.gpkg"), false)));
  gdb::Statement boxes;
  ASSERT_TRUE(
      Succeeded(database.Prepare(&boxes, "SELECT id, minx, maxx, miny, maxy FROM rtree_Streets_Shape ORDER BY id")));
  std::ostringstream found;
  while (boxes.Step() == S_OK) {
    found << boxes.Integer(0) << ": " << boxes.Real(1) << ' ' << boxes.Real(2) << ' ' << boxes.Real(3) << ' '
          << boxes.Real(4) << "; ";
  }
  // Row 1 has its new place, -50 to -40 by -40 to -35. Row 2 was deleted and row 4 has no shape,
  // so neither has an entry. Whole numbers this small are exact in the R-tree's 32-bit floats and
  // print unrounded.
  EXPECT_EQ(found.str(), "1: -50 -40 -40 -35; 3: 20 30 30 35; ");
}

// Dropping a table must also drop its index and the record of it. Otherwise a new table of the
// same name would inherit boxes of rows that no longer exist.
TEST_F(WorkspaceTest, RemovesWithATableTheSpatialIndexThatAnotherProgramAdded) {
  const auto make_streets = [&](double x) {
    ComPtr<ITable> streets;
    EXPECT_TRUE(Succeeded(workspace_->CreateTable(
        u"Streets", {ShapeField({GeometryType::Polyline, Epsg(32632)}), {u"Name", FieldType::Text}}, &streets)));
    EXPECT_TRUE(Succeeded(InsertRows(*streets, {{MakeGeometry(LineShape({{x, 0}, {x + 10, 5}})), u"a"}})));
    return streets;
  };
  const String gpkg = Concat(u"'", folder_.Path(), u"/city.gdb/data.gpkg'");
  const String add_index = Concat(u"ogrinfo -q ", gpkg, u" -sql \"SELECT CreateSpatialIndex('Streets','Shape')\"");
  ComPtr<ITable> streets = make_streets(0);
  ASSERT_THAT(OutputOf(add_index), testing::HasSubstr("= 1"));
  ASSERT_TRUE(Succeeded(streets->Delete()));
  // Same name, but now the line runs from x = 500 to 510. The search window of 495 to 515 finds it
  // just if no stale index, which knows only 0 to 10, answers instead.
  streets = make_streets(500);

  // GDAL finds the new row by place, and may index the table anew.
  EXPECT_THAT(OutputOf(Concat(u"ogrinfo -ro -q ", gpkg, u" Streets -spat 495 -1 515 6")), testing::HasSubstr("Name"));
  EXPECT_THAT(OutputOf(Concat(u"ogrinfo -ro -q ", gpkg, u" -sql \"SELECT HasSpatialIndex('Streets','Shape')\"")),
              testing::HasSubstr("= 0"));
  // Indexing again succeeds, which a leftover R-tree table of the same name would prevent.
  EXPECT_THAT(OutputOf(add_index), testing::HasSubstr("= 1"));
}

TEST_F(WorkspaceTest, ANewGeodatabaseHasPagesOf32KBAndAnOlderOneKeepsItsOwn) {
  const auto page_size = [&](StringView gdb) {
    gdb::Connection database;
    gdb::Statement size;
    EXPECT_TRUE(Succeeded(database.Open(JoinPath(PathTo(gdb), u"data.gpkg"), false)));
    EXPECT_TRUE(Succeeded(database.First(&size, "PRAGMA page_size")));
    return size.Integer(0);
  };
  EXPECT_EQ(page_size(u"city.gdb"), 32768);

  ComPtr<IWorkspace> older;
  ASSERT_TRUE(Succeeded(CreateGeodatabase(PathTo(u"older.gdb"), &older)));
  // Closed first, since SQLite leaves write-ahead logging only when no other connection has the
  // file open.
  older.Reset();
  {
    gdb::Connection database;
    ASSERT_TRUE(Succeeded(database.Open(PathTo(u"older.gdb/data.gpkg"), false)));
    // The order matters: SQLite does not change the page size of a database in write-ahead logging
    // mode, and a new page size for an existing file takes effect at VACUUM.
    ASSERT_TRUE(Succeeded(database.Script("PRAGMA journal_mode = DELETE; PRAGMA page_size = 4096; VACUUM")));
  }
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"older.gdb"), &older)));
  const ComPtr<ITable> names = MakeNames(*older, u"Names", {u"a", u"b"});
  EXPECT_EQ(ColumnText(*names, u"Name"), "a,b");
  EXPECT_EQ(page_size(u"older.gdb"), 4096);
}

TEST_F(WorkspaceTest, RefusesWhatIsNoGeodatabase) {
  ComPtr<IWorkspace> workspace;
  ASSERT_TRUE(Succeeded(CreateFolders(PathTo(u"other.gdb"))));
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"other.gdb/theirs"), "bytes")));
  // The folder holds a file of someone else's and no data.gpkg, so creating a geodatabase must not
  // take it over.
  EXPECT_EQ(CreateGeodatabase(PathTo(u"other.gdb"), &workspace), E_FAIL);
  // A file with the name of one is told of as a file, whether it is written to or read.
  ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"file.gdb"), "bytes")));
  for (const bool creating : {false, true}) {
    const HRESULT opened = creating ? CreateGeodatabase(PathTo(u"file.gdb"), &workspace)
                                    : OpenDataset(PathTo(u"file.gdb/stops"), &workspace);
    EXPECT_EQ(opened, E_FAIL);
    EXPECT_EQ(TakeErrorInfo(opened), Concat(u"\"", PathTo(u"file.gdb"), u"\" is a file, not a folder, so it is not a "
                                            u"Trellion geodatabase, which is a folder that holds data.gpkg."));
  }

  // Another program's GeoPackage, as it keeps its journal, stays byte for byte as it was; so does one whose tables
  // have the catalog's names but not its columns, or whose catalog is a view.
  const auto made_by_them = [&](const std::string& schema) {
    // The result is ignored because there is no such file on the first call. Later calls need it
    // gone, so that each schema starts from an empty database.
    RemovePath(PathTo(u"theirs.gpkg"));
    {
      gdb::Connection theirs;
      EXPECT_TRUE(Succeeded(theirs.Open(PathTo(u"theirs.gpkg"), true)));
      EXPECT_TRUE(Succeeded(theirs.Script(schema)));
    }
    std::string bytes;
    EXPECT_TRUE(Succeeded(ReadFile(PathTo(u"theirs.gpkg"), &bytes)));
    return bytes;
  };
  const std::string geopackage = made_by_them("CREATE TABLE stops (id INTEGER PRIMARY KEY, name TEXT)");
  // SQLite compares table names without regard to case, so these count as the catalog's names, and
  // the missing columns have to give the file away.
  const std::string named_alike =
      made_by_them("CREATE TABLE TRELLION_ITEMS (id INTEGER PRIMARY KEY); CREATE TABLE trellion_documents (content)");
  const std::string of_views =
      made_by_them("CREATE VIEW trellion_items AS SELECT 1 AS definition; CREATE TABLE trellion_documents (content)");
  const std::pair<std::string, std::string> files[] = {{geopackage, "a GeoPackage that another program made"},
                                                       {named_alike, "a GeoPackage that another program made"},
                                                       {of_views, "a GeoPackage that another program made"},
                                                       {"no database", "is not a GeoPackage"},
                                                       {"", "is not a GeoPackage"}};
  for (const auto& [bytes, reason] : files) {
    ASSERT_TRUE(Succeeded(WriteFile(PathTo(u"other.gdb/data.gpkg"), bytes)));
    // Each file is tried both ways, by opening for reading and by creating, since neither may
    // adopt or alter a file that is not its own.
    for (const bool creating : {false, true}) {
      const HRESULT opened = creating ? CreateGeodatabase(PathTo(u"other.gdb"), &workspace)
                                      : OpenDataset(PathTo(u"other.gdb/stops"), &workspace);
      EXPECT_EQ(opened, E_FAIL) << reason;
      const std::string said = ToUtf8(TakeErrorInfo(opened));
      EXPECT_THAT(said, testing::HasSubstr("other.gdb\" is not a Trellion geodatabase: its data.gpkg ")) << said;
      EXPECT_THAT(said, testing::HasSubstr(reason)) << said;
      std::string kept;
      EXPECT_TRUE(Succeeded(ReadFile(PathTo(u"other.gdb/data.gpkg"), &kept)));
      EXPECT_EQ(kept, bytes) << reason;
      // A log file here would mean that the refused opening had already switched the other
      // program's file to write-ahead logging.
      EXPECT_FALSE(PathExists(PathTo(u"other.gdb/data.gpkg-wal"))) << reason;
    }
  }
}

}  // namespace
}  // namespace trellion
