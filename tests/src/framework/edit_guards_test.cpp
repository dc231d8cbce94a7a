/*
 * Checks two guards that tie edits to the lifetime of an object. A WorkspaceTransactionScope
 * undoes its inserts unless Commit is called before it ends, and a DatasetUpdateScope holds its
 * writes back from other readers of the file until it ends. The rows left in the table, or seen by
 * a second connection, show which happened.
 */
#include "src/framework/edit_guards.h"

#include "host/geodatabase/sqlite.h"
#include "tests/support/sample_tables.h"

namespace trellion {
namespace {

using EditGuards = GeodatabaseTest;

TEST_F(EditGuards, ATransactionIsAbortedUnlessCommitted) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {});
  for (const bool commit : {false, true}) {
    WorkspaceTransactionScope transaction(workspace_.Get());
    ASSERT_TRUE(Succeeded(InsertRows(*table, {{commit ? u"committed" : u"aborted"}})));
    // On the first pass Commit is not called, so the row is undone when transaction goes out of
    // scope at the end of the pass.
    EXPECT_TRUE(!commit || Succeeded(transaction.Commit()));
  }
  EXPECT_EQ(ColumnText(*table, u"Name"), "committed");
  EXPECT_EQ(WorkspaceTransactionScope(table.Get()).Commit(), S_OK) << "an object without transactions";
}

TEST_F(EditGuards, AnUpdateScopeSavesItsWritesTogether) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {});
  // As another program reads the file, which sees only what is saved.
  const auto saved_rows = [&] {
    gdb::Connection reader;
    gdb::Statement count;
    const bool read = SUCCEEDED(reader.Open(PathTo(u"city.gdb/data.gpkg"), false)) &&
                      reader.First(&count, "SELECT count(*) FROM T") == S_OK;
    // A failed read gives -1, which cannot pass for an empty table.
    return read ? count.Integer(0) : -1;
  };
  {
    DatasetUpdateScope scope;
    ASSERT_TRUE(Succeeded(scope.Begin(table.Get())));
    ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"a"}})));
    EXPECT_EQ(saved_rows(), 0);
  }
  EXPECT_EQ(saved_rows(), 1);
  EXPECT_EQ(ColumnText(*table, u"Name"), "a");
}

TEST_F(EditGuards, AnUpdateScopeNeedsATableThatStillOpens) {
  const ComPtr<ITable> gone = MakeNames(*workspace_, u"Gone", {});
  const ComPtr<ITable> values = MakeNames(*workspace_, u"vat_Zones", {});
  MakeNames(*workspace_, u"Zones", {});
  ASSERT_TRUE(Succeeded(gone->Delete()) && Succeeded(values->Delete()));

  DatasetUpdateScope scope;
  EXPECT_EQ(scope.Begin(nullptr), E_POINTER);
  EXPECT_EQ(scope.Begin(gone.Get()), data_error::kNotFound);
  // vat_Zones is gone, but Zones, the name without the prefix, still exists, so Begin succeeds and
  // takes Zones as its target.
  ASSERT_TRUE(Succeeded(scope.Begin(values.Get())));
  EXPECT_EQ(ToUtf8(As<ITable>(scope.Target())->Name()), "Zones");
}

}  // namespace
}  // namespace trellion
