/*
 * Writes rows to geodatabase tables through InsertRows, row buffers, insert cursors and batches,
 * then checks what can be read back after successes, refusals and undone edits. Tables come from
 * the fixture's workspace_, except in the first test, which makes record sets. Field 0 of a table
 * is its object ID, so the values of a test row start at field 1. Results are mostly compared as
 * text: ColumnText joins one column with commas, in object ID order unless a filter sorts it, and
 * gives the failure's message if the read fails. Bulk writes through a cursor end with Flush,
 * whose result counts as much as that of the insertions before it.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "host/geodatabase/field_values.h"
#include "host/geodatabase/sqlite.h"
#include "platform/cancel.h"
#include "tests/support/sample_tables.h"

namespace trellion {
namespace {

using TableTest = GeodatabaseTest;
using testing::HasSubstr;

/// How many rows `table` has, each of which must hold its object ID as its name.
std::int32_t CountNumberedRows(ITable& table) {
  // The count goes up before the comparisons, so the rows must come in order with the IDs 1, 2, 3
  // and so on, without a gap. A table that lost or skipped an ID fails here even if its names are
  // right.
  std::int32_t count = 0;
  EXPECT_TRUE(Succeeded(ForEachRow(table, {}, [&](IRow& row) {
    ++count;
    EXPECT_EQ(row.Id(), count);
    EXPECT_EQ(row.Text(1), ToString(count));
    return S_OK;
  })));
  return count;
}

// Each case makes a record set of one field, puts one value into it and reads row 1 back. The same
// value may be converted, kept or refused depending on the field's type, length and nullability.
TEST_F(TableTest, APutConvertsOrIsRefused) {
  // An empty Variant marks a case that must fail. It differs from Variant::Null(), which is a
  // value that a nullable field stores, as the blank text given to a Long field shows.
  const Variant refused;
  // Some limits at work: 40000 is past the 32767 of a Short, and 1e300 past the largest float,
  // about 3.4e38. "Straße" fits a text of length 6 but not 5, so length counts characters, not the
  // 7 bytes of its UTF-8 form. The date is a count of days, 47490, plus 0.25 for six hours. A
  // field that takes no null refuses Null() but turns an empty value into 0.
  const struct {
    FieldDef field;
    Variant given, stored;
  } cases[] = {
      {{u"F", FieldType::Short}, u"12", std::int16_t{12}},
      {{u"F", FieldType::Short}, 40000, refused},
      {{u"F", FieldType::Long}, 7.0, 7},
      {{u"F", FieldType::Long}, u"seven", refused},
      {{u"F", FieldType::Long}, u" ", Variant::Null()},
      {{u"F", FieldType::Float}, 0.5, 0.5F},
      {{u"F", FieldType::Float}, 1e300, refused},
      {{u"F", FieldType::Double}, 3, 3.0},
      {{u"F", FieldType::Text, 6}, u"Straße", u"Straße"},
      {{u"F", FieldType::Text, 5}, u"Straße", refused},
      {{u"F", FieldType::Text}, u"", u""},
      {{u"F", FieldType::Text}, 12, u"12"},
      {{u"F", FieldType::Date}, u"2030-01-07T06:00:00", Date{47490.25}},
      {{u"F", FieldType::Date}, 0.5, Date{0.5}},
      {{u"F", FieldType::Date}, 1e12, refused},
      {{.name = u"F", .nullable = false}, Variant::Null(), refused},
      {{.name = u"F", .nullable = false}, Variant(), 0},
      {ShapeField({GeometryType::Point}), MakeGeometry(LineShape({{0, 0}, {1, 1}})), refused},
      {ShapeField({GeometryType::Point}), MakeGeometry(PointShape({std::numeric_limits<double>::infinity(), 0})),
       refused},
  };
  for (const auto& [field, given, stored] : cases) {
    SCOPED_TRACE(ToUtf8(Concat(FieldTypeName(field.type), u" given ", given.ToText())));
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    ASSERT_TRUE(Succeeded(CreateRecordSet({field}, &table)));
    // One comparison covers both directions: a value that should be refused but is stored fails,
    // and so does one that should be stored but is refused.
    ASSERT_EQ(FAILED(InsertRows(*table, {{given}})), stored.IsEmpty());
    if (stored.IsEmpty()) continue;
    ASSERT_TRUE(Succeeded(table->GetRow(1, &row)));
    // The type is checked apart from the value, so a 12 that came back as another kind of number
    // or as text is noticed whatever the comparison of values makes of it.
    EXPECT_EQ(row->Value(1).Type(), stored.Type());
    EXPECT_TRUE(row->Value(1) == stored) << ToUtf8(row->Text(1));
  }
}

// Writes a table with each kind of schema detail, drops the objects that wrote it and opens it
// again by path, so that the checks rest on what was stored.
TEST_F(TableTest, KeepsItsSchemaShapesAndBlobsOnDisk) {
  const FieldDefs fields = {
      ObjectIdField(u"OID"),
      ShapeField({GeometryType::Polyline, Epsg(32632), true, true}),
      {.name = u"Kind", .alias = u"Kind of road", .default_value = 2, .domain = FieldDomain{u"Kinds", {{2, u"Lane"}}}},
      {u"Data", FieldType::Blob}};
  // A vertex is x, y, z, m. The first part runs from (0, 0) to (3, 4), 5 long, and the second from
  // (9, 9) to (9, 10), 1 long. The stored length is therefore 6, which also shows that the change
  // in z adds nothing to it.
  Shape line{GeometryType::Polyline, {{0, 0, 5, 0}, {3, 4, 6, 1}}, true, true};
  line.AddPart({{{9, 9, 7, 2}, {9, 10, 8, 3}}});
  // The explicit size of 3 keeps the zero byte and the b after it; without it the string would end
  // at "a", and a blob cut at a zero byte would go unnoticed.
  const std::string bytes("a\0b", 3);
  ComPtr<ITable> table;
  ASSERT_TRUE(Succeeded(workspace_->CreateTable(u"Roads", fields, &table)));
  // Kind gets 3, which the domain has no code for, and it is stored all the same. The second row
  // gives no values, so it takes the default Kind of 2 and has no shape, hence a length of 0.
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{MakeGeometry(line), 3, BlobValue(bytes)}, {}})));
  table.Reset();
  workspace_.Reset();

  ComPtr<IFeatureClass> roads;
  ComPtr<IRow> row;
  // The dataset was created as "Roads" and is opened as "ROADS", so names are found whatever their
  // case; the column "kind" below relies on the same rule.
  ASSERT_TRUE(Succeeded(OpenDataset(PathTo(u"city.gdb\\ROADS"), &roads)));
  FieldDefs stored = roads->Fields();
  // The table adds a length field of its own to a polyline class. It has to go before the
  // comparison, as the definitions given to CreateTable do not have it.
  stored.Remove(stored.Find(roads->LengthFieldName()));
  EXPECT_TRUE(stored == fields);
  EXPECT_THAT(roads->Workspace()->Domains(), testing::ElementsAre(*fields[2].domain));
  EXPECT_EQ(ColumnText(*roads, u"kind"), "3,2");
  ASSERT_TRUE(Succeeded(roads->GetRow(1, &row)));
  EXPECT_EQ(row->Geometry()->Coordinates(), line);
  EXPECT_EQ(BlobBytes(row->Value(3)), bytes);
  EXPECT_EQ(ColumnText(*roads, u"Shape_Length"), "6,0");

  // The new line is in degrees, along the meridian of 9° east, while the class is in EPSG 32632,
  // whose central meridian that is. A thousandth of a degree of latitude at the equator is about
  // 110.57 m, and the projection's scale of 0.9996 there makes it about 110.53. An unprojected
  // length would read 0.001.
  ASSERT_TRUE(Succeeded(row->SetGeometry(MakeGeometry(LineShape({{9, 0}, {9, 0.001}}), Epsg(kWgs84).Get()).Get())));
  EXPECT_EQ(ColumnText(*roads, u"Shape_Length"), "6,0") << "not stored yet";
  ASSERT_TRUE(Succeeded(row->Store()));
  EXPECT_THAT(ColumnText(*roads, u"Shape_Length"), testing::StartsWith("110.5")) << "projected to meters";
}

// The four domains share the name "Kinds", so the workspace must hold a single one at each step,
// with the codes, names and order of the table made last.
TEST_F(TableTest, ADomainIsStoredAgainOnlyWhenItsCodesDiffer) {
  const FieldDomain lanes{u"Kinds", {{2, u"Lane"}}};
  const FieldDomain roads{u"Kinds", {{2, u"Lane"}, {3, u"Road"}}};
  const FieldDomain renamed{u"Kinds", {{2, u"Path"}, {3, u"Road"}}};
  const FieldDomain reordered{u"Kinds", {{3, u"Road"}, {2, u"Path"}}};
  int number = 0;
  // The order of the steps matters: the same domain again, a code added, a code taken away, a code
  // renamed along with one added, the codes only reordered, and the same again. Each step compares
  // with what the step before left behind.
  for (const FieldDomain& domain : {lanes, lanes, roads, lanes, renamed, reordered, reordered}) {
    ComPtr<ITable> table;
    // The default is the domain's own first code, so it is 3 for the reordered domain and 2 for
    // the others, and always one that the domain lists.
    const FieldDefs fields = {{.name = u"Kind", .default_value = domain.codes[0].value, .domain = domain}};
    ASSERT_TRUE(Succeeded(workspace_->CreateTable(Concat(u"T", ToString(++number)), fields, &table)));
    EXPECT_THAT(workspace_->Domains(), testing::ElementsAre(domain)) << "after table " << number;
  }
  // Tables made together register each domain once, and the last to name it has its codes stored.
  std::vector<TableSchema> together;
  // The numbering goes on, so these tables are T8 to T11. The list ends with lanes after two of
  // roads, so a workspace that kept the first changed version, or the longest, would fail the
  // check below.
  for (const FieldDomain& domain : {lanes, roads, roads, lanes}) {
    together.push_back({Concat(u"T", ToString(++number)), {{.name = u"Kind", .default_value = 2, .domain = domain}}});
  }
  std::vector<ComPtr<ITable>> tables;
  ASSERT_TRUE(Succeeded(workspace_->CreateTables(together, &tables)));
  EXPECT_THAT(workspace_->Domains(), testing::ElementsAre(lanes));
}

TEST_F(TableTest, FiltersSelectSortAndCannotLeaveTheirClause) {
  // The rows get the IDs 1 to 4. One name holds a quote and a semicolon, which must stay text when
  // quoted into a clause, and b and B differ only in case.
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {u"b", u"A", u"it's;", u"B"});
  // Out of order, with 1 twice and 99 that no row has: the selection must still give the rows 1, 2
  // and 4 once each, in ID order.
  const std::vector<ObjectId> some = {4, 1, 99, 2, 1};
  // A clause and a list of IDs both apply: without 'A', the rows 1, 2 and 4 leave "b,B". An empty
  // list of IDs selects nothing, unlike a list that is not given. Sorting by Name gives A, b, B,
  // where an order by character code would put B before b. A filter that asks for ObjectID alone
  // leaves Name reading as null, and a function's name inside a text is not a call.
  const std::pair<QueryFilter, std::string> cases[] = {
      {{}, "b,A,it's;,B"},
      {{u"name = " + QuoteText(u"it's;") + u" OR [ObjectID] IN (1)"}, "b,it's;"},
      {{.object_ids = some}, "b,A,B"},
      {{u"Name <> 'A'", some}, "b,B"},
      {{.object_ids = std::vector<ObjectId>()}, ""},
      {{.object_ids = some, .order_by = {{u"Name"}}}, "A,b,B"},
      {{.order_by = {{u"Name", false, true}}}, "it's;,b,B,A"},
      {{u"Name = 'A'", {}, {u"ObjectID"}}, "null"},
      {{u"Name <> 'load_extension('"}, "b,A,it's;,B"},
  };
  for (const auto& [filter, names] : cases) {
    // Starts at -1, which no count can be, so a RowCount that succeeds without writing its result
    // is noticed.
    std::int32_t count = -1;
    EXPECT_EQ(ColumnText(*table, u"Name", filter), names);
    EXPECT_TRUE(Succeeded(table->RowCount(filter, &count)));
    // Counting the expected names by their commas works because no name in the table holds one.
    // For the empty selection the split must give no parts, to match a count of 0.
    EXPECT_EQ(count, std::ssize(Split(FromUtf8(names), u','))) << names;
  }
  // Told in the table's terms, not the database's, whose words name its own file.
  String long_clause = u"Name = 'x0'", deep_clause = Concat(String(100, u'('), u"1", String(100, u')'));
  // The clause compares Name with x0 to x999, joined by 999 ORs. SQLite nests each OR around those
  // before it, so with the comparison and its operands the expression is 1001 deep, one more than
  // the limit of 1000 that the message names.
  for (int i = 1; i < 1000; ++i) long_clause += Concat(u" OR Name = 'x", ToString(i), u"'");
  // Each clause is paired with words that its message must hold. "1) OR (1" would read as valid if
  // it were merely put between parentheses. SQLite can take an unknown name in double quotes for a
  // text, so "Nome" is tried both with and without quotes. The function names come in other cases,
  // with a space before the parenthesis and in two styles of quoting, as each spelling is the same
  // call to SQLite.
  const std::pair<StringView, std::string> refused[] = {
      {long_clause, "It is too long or too deeply nested: an expression may nest 1000 deep at most,"},
      {deep_clause, "It is too deeply nested: no more than about 90 parentheses may be open at once."},
      {u"1) OR (1", "one expression"},
      {u"1; DROP TABLE T", "one expression"},
      {u"1 --", "one expression"},
      {u"Name = 'a", "one expression"},
      {u"Name = ?", "one expression"},
      {u"\"Nome\" = 'a'", "\"T\" has no field \"Nome\"."},
      {u"Nome = 'a'", "\"T\" has no field \"Nome\"."},
      {u"lower_case(Name) = 'a'", "There is no function \"lower_case\"."},
      {u"Name = = 'a'", "It cannot be read from \"=\" on."},
      {u"Name IN (SELECT name FROM trellion_items)", "is not valid"},
      {u"Name NOT IN pragma_module_list", "is not valid"},
      {u"Name IN (VALUES ('b'))", "is not valid"},
      {u"Name =", "one expression"},
      {u"load_extension('x') IS NULL", "It calls \"load_extension\", a function that a where clause may not call."},
      {u"Name = LOAD_EXTENSION ('x')", "It calls \"load_extension\""},
      {u"\"load_extension\"('x') IS NULL", "It calls \"load_extension\""},
      {u"[fts3_tokenizer]('x') IS NULL", "It calls \"fts3_tokenizer\""},
  };
  for (const auto& [where, reason] : refused) {
    // The read is expected to fail, and ColumnText then gives the message in place of the values,
    // so the text examined here is the one that a user would be told.
    const std::string told = ColumnText(*table, u"Name", {String(where)});
    // A message quotes no more than the first 500 characters of a value.
    const String quoted = where.size() > 500 ? Concat(where.substr(0, 500), u"...") : String(where);
    EXPECT_THAT(told, HasSubstr(ToUtf8(Concat(u"The where clause \"", quoted, u"\" is not valid. ")))) << told;
    EXPECT_THAT(told, HasSubstr(reason)) << told;
    // The table's file is called data.gpkg, so this part of its name would show that the
    // database's own message had come through.
    EXPECT_THAT(told, Not(HasSubstr("gpkg"))) << told;
    // Deleting must check a clause as reading does; otherwise one that was refused for a read
    // could still change rows.
    EXPECT_EQ(table->DeleteRows({String(where)}), E_INVALIDARG);
  }
}

TEST_F(TableTest, ACancelledCommandEndsItsSlowQueriesButNotItsOwnWork) {
  StringArray names(300, u"a");
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", names);
  const ComPtr<ITrackCancel> cancel = MakeCancelTracker();
  // None of the calls below is given the tracker. They learn of the cancellation through this
  // scope, so it has to live until the end of the test.
  const UntrackedWorkScope command(cancel.Get());
  std::int32_t count = 0;
  // True for every row, but each row makes SQLite produce 100000 random bytes, some 30 MB over the
  // 300 rows. That leaves the query running long enough for a cancellation to be seen.
  const QueryFilter slow{u"length(randomblob(100000)) > 0"};
  // Run before the cancellation as well, so that the E_ABORT below is due to the cancel and not to
  // the clause or to the scope itself.
  ASSERT_TRUE(Succeeded(table->RowCount(slow, &count)));
  EXPECT_EQ(count, 300);

  cancel->Cancel();
  EXPECT_EQ(table->RowCount(slow, &count), E_ABORT);
  // The tracker is still cancelled here. A count without a clause and a truncation have to finish
  // nevertheless, as only the filtered query is to be ended.
  EXPECT_TRUE(Succeeded(table->RowCount({}, &count)));
  EXPECT_TRUE(Succeeded(table->Truncate()));
}

TEST_F(TableTest, ACursorSurvivesWritesSchemaChangesAndRollbacks) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {u"a", u"b", u"c"});
  ASSERT_TRUE(Succeeded(table->AddIndex({u"ByName", {u"Name"}})));
  // While the cursor stands on a row, its table gains a field, an index entry and a row, and an
  // edit session in which another table was made and deleted is discarded. The cursor must go on
  // to the next of its three rows and not visit the rows inserted on the way, whose names would
  // otherwise become "new!".
  ASSERT_TRUE(Succeeded(ForEachRow(*table, {}, [&](IRow& row) {
    EditSession discarded;
    RETURN_IF_FAILED(discarded.Start(*table));
    RETURN_IF_FAILED(MakeNames(*workspace_, u"Other", {u"x"})->Delete());
    RETURN_IF_FAILED(discarded.Discard());
    // Text(1) is read before SetValue adds the "!", so the fields are called Has_a, Has_b and
    // Has_c. Their default is the ID of the current row, which tells afterwards which pass added
    // them.
    RETURN_IF_FAILED(table->AddField({.name = u"Has_" + row.Text(1), .default_value = row.Id()}));
    RETURN_IF_FAILED(InsertRows(*table, {{u"new"}}));
    RETURN_IF_FAILED(row.SetValue(1, row.Text(1) + u"!"));
    // The row was read before AddField, so it is stored with fewer fields than the table now has.
    // Storing it must leave the new field's default in place: row 3 still reads 3 in Has_c below.
    // Row 2 is deleted instead, which leaves five rows.
    return row.Id() == 2 ? row.Delete() : row.Store();
  })));
  EXPECT_EQ(ColumnText(*table, u"Name"), "a!,c!,new,new,new");
  EXPECT_EQ(ColumnText(*table, u"Has_c"), "3,3,3,3,3");

  // Index names are compared without regard to case, so "byname" is taken by "ByName" although it
  // would cover another field.
  EXPECT_EQ(table->AddIndex({u"byname", {u"Has_a"}}), data_error::kIndexExists);
  ASSERT_TRUE(Succeeded(table->DeleteField(u"name")));
  // The index was on Name alone, so it goes with that field, while the other columns keep their
  // values.
  EXPECT_TRUE(table->Indexes().empty());
  EXPECT_EQ(ColumnText(*table, u"Has_a"), "1,1,1,1,1");
}

// An ID must stay used up after its row is deleted, since something may still refer to it. Only
// Truncate starts the numbering again.
TEST_F(TableTest, ObjectIdsAreNotGivenOutTwice) {
  ComPtr<ITable> table = MakeNames(*workspace_, u"T", {u"a"});
  ComPtr<IInsertCursor> cursor;
  ComPtr<IRow> row;
  ASSERT_TRUE(Succeeded(table->OpenInsertCursor(&cursor)));
  EXPECT_TRUE(Succeeded(cursor->InsertWithId(*table->CreateRowBuffer(), 10)));
  EXPECT_TRUE(FAILED(cursor->InsertWithId(*table->CreateRowBuffer(), 10)));
  ASSERT_TRUE(Succeeded(table->DeleteRows({u"ObjectID = 10"})));
  EXPECT_EQ(table->GetRow(10, &row), data_error::kRowNotFound);
  ASSERT_TRUE(Succeeded(table->SetAlias(u"So that the catalog is read again")));
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"b"}})));
  // The next ID is 11, not 2 and not 10: the highest ID given out counts, though its row was
  // deleted and the catalog was read again in between.
  EXPECT_EQ(ColumnText(*table, u"ObjectID"), "1,11");

  ASSERT_TRUE(Succeeded(table->Truncate()));
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"c"}})));
  EXPECT_EQ(ColumnText(*table, u"ObjectID"), "1");
}

// Enough rows for the writer's thread, and a unique index that only the database can enforce.
TEST_F(TableTest, ManyRowsKeepTheirOrderAndAFailureToStoreOneUndoesTheEdits) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {});
  // With this unique index on Name, a second row called "1" is refused by SQLite when the row is
  // stored, not when its value is put into the buffer.
  ASSERT_TRUE(Succeeded(table->AddIndex({u"OneEach", {u"Name"}, true})));
  constexpr std::int32_t kRows = 5000;
  // The row numbered `repeated` takes the name "1" again. Rows are numbered from 1, so 0 repeats
  // none. The failure may come back from a later Insert or from Flush, and either way it is what
  // the lambda returns.
  const auto insert = [&](std::int32_t repeated) {
    ComPtr<IInsertCursor> cursor;
    RETURN_IF_FAILED(table->OpenInsertCursor(&cursor));
    const ComPtr<IRowBuffer> buffer = table->CreateRowBuffer();
    for (std::int32_t i = 1; i <= kRows; ++i) {
      // One buffer serves for all the rows, so Insert has to take over its values before the next
      // SetValue replaces them.
      RETURN_IF_FAILED(buffer->SetValue(1, ToString(i == repeated ? 1 : i)));
      RETURN_IF_FAILED(cursor->Insert(*buffer));
    }
    return cursor->Flush();
  };

  // The duplicate is once in the middle, with 2500 rows still to come, and once the last row,
  // after which nothing but Flush follows.
  for (const std::int32_t repeated : {kRows / 2, kRows}) {
    EditSession edits;
    ASSERT_TRUE(Succeeded(edits.Start(*table)));
    const HRESULT inserted = insert(repeated);
    EXPECT_THAT(ToUtf8(TakeErrorInfo(inserted)), HasSubstr("UNIQUE")) << "repeating row " << repeated;
    // Save must not keep the rows that went in before the duplicate: it returns the very failure
    // that the insertion gave, and the table is empty afterwards.
    EXPECT_EQ(edits.Save(), inserted);
  }
  EXPECT_EQ(ColumnText(*table, u"Name"), "");

  EditSession edits;
  ASSERT_TRUE(Succeeded(edits.Start(*table)));
  ASSERT_TRUE(Succeeded(insert(0)));
  ASSERT_TRUE(Succeeded(edits.Save()));
  // Besides the rows, this checks that the undone attempts used up no IDs, as the first row has to
  // have the ID 1.
  EXPECT_EQ(CountNumberedRows(*table), kRows);

  // Nested in another edit session, a failure undoes the inner one's rows, those that went with it in one statement
  // too, and leaves the outer one's.
  ASSERT_TRUE(Succeeded(table->Truncate()));
  EditSession outer;
  ASSERT_TRUE(Succeeded(outer.Start(*table)));
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"outer"}})));
  {
    EditSession inner;
    ASSERT_TRUE(Succeeded(inner.Start(*table)));
    EXPECT_THAT(ToUtf8(TakeErrorInfo(insert(kRows / 2))), HasSubstr("UNIQUE"));
    EXPECT_TRUE(FAILED(inner.Save()));
  }
  // Checked both before and after the outer session is saved: the failed inner one must neither
  // take the outer row away at once nor spoil the Save that follows.
  EXPECT_EQ(ColumnText(*table, u"Name"), "outer");
  ASSERT_TRUE(Succeeded(outer.Save()));
  EXPECT_EQ(ColumnText(*table, u"Name"), "outer");
}

// A table read once lets go of what it read as its last row comes, while a cursor of the same table is still reading
// and an edit session holds rows that it has not saved: neither may lose anything with it.
TEST_F(TableTest, ATableReadOnceKeepsWhatOthersStillRead) {
  constexpr std::int32_t kRows = 5000;
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {});
  // The rows stay unsaved until the reads below are done, so they exist only as this session's
  // pending changes while the read-once cursors pass over them.
  EditSession edits;
  ASSERT_TRUE(Succeeded(edits.Start(*table)));
  std::vector<std::vector<Variant>> rows;
  for (std::int32_t i = 1; i <= kRows; ++i) rows.push_back({ToString(i)});
  ASSERT_TRUE(Succeeded(InsertRows(*table, rows)));

  // Reads the whole table with a read-once cursor and gives the number of rows. Each name is
  // compared with its own row's ID, so a row with another's contents is noticed even if the count
  // is right.
  const auto read_once = [&] {
    std::int32_t count = 0;
    EXPECT_TRUE(Succeeded(ForEachRow(*table, {.read_once = true}, [&](IRow& row) {
      EXPECT_EQ(row.Text(1), ToString(row.Id()));
      ++count;
      return S_OK;
    })));
    return count;
  };
  std::int32_t outer = 0;
  ASSERT_TRUE(Succeeded(ForEachRow(*table, {}, [&](IRow& row) {
    EXPECT_EQ(row.Text(1), ToString(row.Id()));
    // True at rows 2000 and 4000, so the table is read through twice while the outer cursor stands
    // part of the way in and still has rows to fetch.
    if (++outer % 2000 == 0) {
      EXPECT_EQ(read_once(), kRows) << "within the outer cursor's row " << outer;
    }
    return S_OK;
  })));
  EXPECT_EQ(outer, kRows);
  ASSERT_TRUE(Succeeded(edits.Save()));
  EXPECT_EQ(read_once(), kRows);
  // An ordinary read after the last read-once cursor shows that the saved rows are still whole and
  // in order.
  EXPECT_EQ(CountNumberedRows(*table), kRows);
}

// Rows go in statements of many sizes, each prepared when a count first needs it: every count comes out whole, in order.
TEST_F(TableTest, EachCountOfRowsIsStoredWholeAndInOrder) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {});
  std::int32_t stored = 0;
  // The counts lie on and beside powers of two, 255, 256 and 257 for instance, where a division
  // into statements is likeliest to drop or repeat a row. The final 5 returns to a small count
  // after large ones.
  for (const std::int32_t rows : {1, 2, 3, 6, 255, 256, 257, 511, 1023, 1024, 1500, 5}) {
    ComPtr<IInsertCursor> cursor;
    ASSERT_TRUE(Succeeded(table->OpenInsertCursor(&cursor)));
    const ComPtr<IRowBuffer> buffer = table->CreateRowBuffer();
    for (std::int32_t i = 0; i < rows; ++i) {
      // The numbering goes on from the rows of earlier rounds, so CountNumberedRows can check the
      // whole table after each round, not just the rows added last.
      ASSERT_TRUE(Succeeded(buffer->SetValue(1, ToString(stored + i + 1))));
      ASSERT_TRUE(Succeeded(cursor->Insert(*buffer)));
    }
    ASSERT_TRUE(Succeeded(cursor->Flush()));
    stored += rows;
    EXPECT_EQ(CountNumberedRows(*table), stored) << "after " << rows << " rows";
  }
}

// A write long enough to be copied into the database on a thread of its own gives back the memory that its batches
// kept for the next rows meanwhile: a second such write takes new memory, and both come out whole.
TEST_F(TableTest, AWriteAfterALongOneIsStoredWholeThoughTheFirstGaveBackItsBatches) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {});
  // Some 34 MB each, over the thousand pages of 32 KB from which a commit copies the log.
  constexpr std::int32_t kRows = 17000;
  // 17000 rows of 2000 characters, a byte each in UTF-8, are 34,000,000 bytes, against 1000 pages
  // of 32,768, which are 32,768,000. The margin is small: fewer rows or a shorter padding would no
  // longer reach the copying that this test is about.
  const String padding(2000, u'x');
  for (std::int32_t write = 0; write < 2; ++write) {
    EditSession edits;
    ASSERT_TRUE(Succeeded(edits.Start(*table)));
    ComPtr<IInsertCursor> cursor;
    ASSERT_TRUE(Succeeded(table->OpenInsertCursor(&cursor)));
    const ComPtr<IRowBuffer> buffer = table->CreateRowBuffer();
    for (std::int32_t i = 1; i <= kRows; ++i) {
      // The second write starts at 17001, so the names run on across both writes and the single
      // pass below can check them by a running count.
      ASSERT_TRUE(Succeeded(buffer->SetValue(1, Concat(ToString(write * kRows + i), u" ", padding))));
      ASSERT_TRUE(Succeeded(cursor->Insert(*buffer)));
    }
    ASSERT_TRUE(Succeeded(cursor->Flush()));
    ASSERT_TRUE(Succeeded(edits.Save()));
  }
  std::int32_t count = 0;
  ASSERT_TRUE(Succeeded(ForEachRow(*table, {}, [&](IRow& row) {
    EXPECT_EQ(row.Text(1), Concat(ToString(++count), u" ", padding));
    return S_OK;
  })));
  EXPECT_EQ(count, 2 * kRows);
}

// Stores the same two rows once through InsertRows and once as a batch filled on another thread,
// and compares the two tables column by column. Then it checks that a batch holding one bad value
// is refused whole.
TEST_F(TableTest, RowsFilledOnAnotherThreadAreStoredAsFromARowBufferOrNotAtAll) {
  const FieldDefs fields = {ShapeField({GeometryType::Polyline, Epsg(32632)}),
                            {u"Name", FieldType::Text, 5},
                            {.name = u"Kind", .type = FieldType::Short, .default_value = 2},
                            {u"Speed", FieldType::Float},
                            {u"Minutes", FieldType::Double}};
  // The positions follow the order of `fields`, after the object ID at 0. A field added or moved
  // there must be moved here too.
  enum { kShape = 1, kName, kKind, kSpeed, kMinutes };
  const Shape line = LineShape({{0, 0}, {3, 4}});
  const auto make = [&](StringView name) {
    ComPtr<ITable> table;
    EXPECT_TRUE(Succeeded(workspace_->CreateTable(name, fields, &table)));
    // Each table starts with one row, so the rows under test are added to a table in use and get
    // the IDs 2 and 3.
    EXPECT_TRUE(Succeeded(InsertRows(*table, {{MakeGeometry(LineShape({{1, 1}, {1, 2}})), u"old"}})));
    return table;
  };
  const auto columns = [&](ITable& table) {
    std::string texts;
    for (const StringView field : {u"ObjectID", u"Name", u"Kind", u"Speed", u"Minutes", u"Shape_Length"})
      texts += ColumnText(table, field) + "; ";
    return texts;
  };

  const ComPtr<ITable> by_buffer = make(u"ByBuffer");
  ASSERT_TRUE(Succeeded(InsertRows(*by_buffer, {{MakeGeometry(line), u"full", std::int16_t{4}, 0.1F, 7.0}, {}})));

  const ComPtr<ITable> by_batch = make(u"ByBatch");
  ComPtr<IInsertCursor> cursor;
  ASSERT_TRUE(Succeeded(by_batch->OpenInsertCursor(&cursor)));
  // This batch is made on the cursor's thread only to be a pattern: the other thread calls
  // MakeEmpty on it and so never touches the cursor.
  const std::unique_ptr<const RowBatch> empty = cursor->MakeBatch();
  std::unique_ptr<RowBatch> rows;
  // The thread is joined at once, so nothing runs side by side, and `rows` can be read without a
  // lock once join returns.
  std::thread([&] {
    rows = empty->MakeEmpty();
    rows->AddRow();
    rows->SetShape(kShape, line);
    rows->SetText(kName, u"full");
    rows->SetInteger(kKind, 4);
    // The setters are looser than the fields: a double goes into a Float field and an integer into
    // a Double one. The stored values must still equal those of 0.1F and 7.0 given to the other
    // table.
    rows->SetNumber(kSpeed, 0.1);
    rows->SetInteger(kMinutes, 7);
    // Text for kNoField is ignored rather than refused, so code that fills rows can pass on the
    // result of a search that found no field.
    rows->SetText(kNoField, u"passed over");
    // A second row with nothing set must come out like the empty row of the other table: Kind has
    // its default of 2, the length is 0 and the rest is null.
    rows->AddRow();
  }).join();
  ASSERT_TRUE(Succeeded(cursor->InsertBatch(std::move(rows))));
  ASSERT_TRUE(Succeeded(cursor->Flush()));
  EXPECT_EQ(columns(*by_batch), columns(*by_buffer));
  // The exact text is checked too, because two tables that were wrong in the same way would still
  // be equal. The lengths are 1 for the old row, 5 for the line from (0, 0) to (3, 4), and 0 for
  // no shape.
  EXPECT_EQ(columns(*by_batch), "1,2,3; old,full,null; 2,4,2; null,0.1,null; null,7,null; 1,5,0; ");
  ComPtr<IRow> row;
  ASSERT_TRUE(Succeeded(by_batch->GetRow(2, &row)));
  EXPECT_EQ(row->Geometry()->Coordinates(), line);

  const struct {
    const char* what;
    std::function<void(RowBatch&)> set;
    const char* says;
  } refused[] = {
      {"a long text", [&](RowBatch& batch) { batch.SetText(kName, u"longer"); }, "too long"},
      {"a short out of range", [&](RowBatch& batch) { batch.SetInteger(kKind, 40000); }, "another kind"},
      {"a number for a short", [&](RowBatch& batch) { batch.SetNumber(kKind, 1.5); }, "another kind"},
      {"a float out of range", [&](RowBatch& batch) { batch.SetNumber(kSpeed, 1e300); }, "another kind"},
      {"a point for a line", [&](RowBatch& batch) { batch.SetShape(kShape, PointShape({1, 2})); }, "takes a polyline"},
      {"a text for a shape", [&](RowBatch& batch) { batch.SetText(kShape, u"line"); }, "another kind"},
  };
  // The bad value goes into the second row, after a good one. InsertBatch must refuse the batch as
  // a whole, so that the row called "good" is not stored either.
  for (const auto& [what, set, says] : refused) {
    rows = cursor->MakeBatch();
    rows->AddRow();
    rows->SetText(kName, u"good");
    rows->AddRow();
    set(*rows);
    EXPECT_THAT(ToUtf8(DescribeFailure(cursor->InsertBatch(std::move(rows)))), HasSubstr(says)) << what;
  }
  // This batch was made for the fields as they were before AddField. It must be refused, as its
  // columns no longer match those of the table.
  rows = cursor->MakeBatch();
  rows->AddRow();
  ASSERT_TRUE(Succeeded(by_batch->AddField({u"Lanes", FieldType::Short})));
  EXPECT_THAT(ToUtf8(DescribeFailure(cursor->InsertBatch(std::move(rows)))), HasSubstr("changed while rows were made"));
  // The refusals leave the cursor usable: Flush succeeds and the table still has just its three
  // rows.
  ASSERT_TRUE(Succeeded(cursor->Flush()));
  EXPECT_EQ(ColumnText(*by_batch, u"ObjectID"), "1,2,3");
}

// A column that holds one value in every row of a batch is stored from that value once: each row keeps its own, to the
// bit, whichever columns are alike, and beyond the ways of being alike that a table keeps a statement for.
TEST_F(TableTest, EveryRowOfABatchKeepsItsOwnValuesWhereOthersAreAlike) {
  const FieldDefs fields = {ShapeField({GeometryType::Polyline, Epsg(32632)}),
                            {u"Name", FieldType::Text},
                            {u"Kind", FieldType::Long},
                            {u"Minutes", FieldType::Double}};
  enum { kShape = 1, kName, kKind, kMinutes };
  ComPtr<ITable> table;
  ASSERT_TRUE(Succeeded(workspace_->CreateTable(u"Lines", fields, &table)));
  constexpr int kRows = 100;
  // These helpers build functions from a row's number to its value, where an empty optional stands
  // for null. `every` gives one value throughout, `but` gives another at a single row, `each`
  // gives the row's number and `none` gives null.
  const auto every = [](auto value) { return [=](int) { return std::optional(value); }; };
  // Wrapping an optional in std::optional copies it instead of nesting it, so `but` also accepts
  // empty optionals. The case "null but one" uses this to leave the name null in the rows 0 to 98.
  const auto but = [](int row, auto value, auto other) {
    return [=](int at) { return std::optional(at == row ? other : value); };
  };
  const auto each = [](int at) { return std::optional(at); };
  const auto none = [](int) { return std::optional<int>(); };
  // A difference in the first, the last or a middle row must keep a column from being taken as
  // alike. The case "one a bit larger" has 0.1 throughout except in row 50, which holds the next
  // double above it.
  const struct {
    const char* what;
    std::function<std::optional<String>(int)> name;
    std::function<std::optional<int>(int)> kind;
    std::function<std::optional<double>(int)> minutes;
    std::function<std::optional<int>(int)> shape;  ///< The x of a line from y 0 to 1.
  } cases[] = {
      {"all alike", every(String(u"same")), every(7), every(2.5), every(1)},
      {"the last differs", but(kRows - 1, String(u"same"), String(u"last")), but(kRows - 1, 7, 8),
       but(kRows - 1, 2.5, 2.75), but(kRows - 1, 1, 2)},
      {"the first differs", but(0, String(u"same"), String(u"first")), but(0, 7, 8), but(0, 2.5, 2.75), but(0, 1, 2)},
      {"one a bit larger", every(String(u"same")), every(0), but(50, 0.1, std::nextafter(0.1, 1.0)), every(0)},
      {"null but one", but(99, std::optional<String>(), std::optional<String>(u"x")), none, every(1.0), none},
      {"none alike", [](int at) { return std::optional(ToString(at)); }, each,
       [](int at) { return std::optional(at / 4.0); }, each},
      {"only the name", every(String(u"same")), each, [](int at) { return std::optional(at * 1.0); }, each},
      {"only the kind", [](int at) { return std::optional(ToString(at)); }, every(3),
       [](int at) { return std::optional(at * 1.0); }, each},
      {"only the minutes", [](int at) { return std::optional(ToString(at)); }, each, every(0.1), each},
      {"only the shape", [](int at) { return std::optional(ToString(at)); }, each,
       [](int at) { return std::optional(at * 1.0); }, every(5)},
      {"the name and the minutes", every(String(u"same")), each, every(0.1), each},
  };
  // Seventeen significant digits tell any two doubles apart: 0.1 prints as 0.10000000000000001 and
  // its neighbour as 0.10000000000000002. With fewer digits the two would look the same and the
  // check would prove nothing.
  const auto show = [](std::optional<double> minutes) {
    if (!minutes) return std::string("null");
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", *minutes);
    return std::string(text);
  };
  ComPtr<IInsertCursor> cursor;
  ASSERT_TRUE(Succeeded(table->OpenInsertCursor(&cursor)));
  // The object ID of the current batch's first row. Each batch adds 100 rows, so the second case
  // starts at 101, and the clause below reads just the rows that the case has stored.
  ObjectId first = 1;
  for (const auto& [what, name, kind, minutes, shape] : cases) {
    std::unique_ptr<RowBatch> rows = cursor->MakeBatch();
    for (int at = 0; at < kRows; ++at) {
      rows->AddRow();
      // A value that is absent is not set at all, which leaves the field null in that row.
      if (name(at)) rows->SetText(kName, *name(at));
      if (kind(at)) rows->SetInteger(kKind, *kind(at));
      if (minutes(at)) rows->SetNumber(kMinutes, *minutes(at));
      if (shape(at)) rows->SetShape(kShape, LineShape({{*shape(at) * 1.0, 0}, {*shape(at) * 1.0, 1}}));
    }
    ASSERT_TRUE(Succeeded(cursor->InsertBatch(std::move(rows))));
    ASSERT_TRUE(Succeeded(cursor->Flush()));
    int at = 0;
    ASSERT_TRUE(Succeeded(ForEachRow(*table, {.where = u"ObjectID >= " + ToString(first)}, [&](IRow& row) {
      const std::string expected = ToUtf8(name(at).value_or(u"null")) + " " +
                                   (kind(at) ? std::to_string(*kind(at)) : "null") + " " + show(minutes(at));
      const std::string stored = ToUtf8(row.IsNull(kName) ? u"null" : row.Text(kName)) + " " +
                                 (row.IsNull(kKind) ? "null" : ToUtf8(row.Text(kKind))) + " " +
                                 show(row.Number(kMinutes));
      EXPECT_EQ(stored, expected) << what << ", row " << at;
      const ComPtr<IGeometry> line = row.Geometry();
      EXPECT_EQ(line ? std::optional(line->Coordinates()) : std::nullopt,
                shape(at) ? std::optional(LineShape({{*shape(at) * 1.0, 0}, {*shape(at) * 1.0, 1}})) : std::nullopt)
          << what << ", row " << at;
      ++at;
      return S_OK;
    })));
    // Without this, a batch that stored too few rows would pass, since the comparisons run only
    // for the rows that are found.
    EXPECT_EQ(at, kRows) << what;
    first += kRows;
  }
}

// A batch of thousands of rows is copied into its table whole, from the records that SQLite made of it beside the
// writer: they are the very records that smaller batches store from their values, with the IDs that follow those of the
// table, and an edit session that is discarded takes them back. A table with an index, which each row must update,
// takes them from their values, so that a failure takes back the edit session that it spoils and no other.
TEST_F(TableTest, ALargeBatchStoresTheRecordsOfSmallOnesAndFailsAsTheyDo) {
  const FieldDefs fields = {ShapeField({GeometryType::Polyline, Epsg(32632)}),
                            {u"Name", FieldType::Text},
                            {u"Kind", FieldType::Long},
                            {u"Minutes", FieldType::Double},
                            {.name = u"Rank", .type = FieldType::Long, .nullable = false}};
  enum { kShape = 1, kName, kKind, kMinutes, kRank };
  // Batches of thousands, of which the writer copies those that it finds made, while it writes the one before.
  constexpr int kRows = 10000;
  // 10000 rows make four batches of this size, while the small table gets twenty batches of 500. A
  // size has to divide kRows evenly, or the last batch would run past it.
  constexpr int kLarge = 2500;
  const auto make = [&](StringView name) {
    ComPtr<ITable> table;
    EXPECT_TRUE(Succeeded(workspace_->CreateTable(name, fields, &table)));
    if (table) {
      EXPECT_TRUE(Succeeded(InsertRows(*table, {{MakeGeometry(LineShape({{1, 1}, {1, 2}})), u"old", 1, 0.5, 1}})));
    }
    return table;
  };
  // A rank left out is 0, as the field takes no null.
  const auto insert = [&](ITable& table, int rows_per_batch) {
    ComPtr<IInsertCursor> cursor;
    RETURN_IF_FAILED(table.OpenInsertCursor(&cursor));
    for (int first = 0; first < kRows; first += rows_per_batch) {
      std::unique_ptr<RowBatch> rows = cursor->MakeBatch();
      for (int at = first; at < first + rows_per_batch; ++at) {
        rows->AddRow();
        // The remainders by 7, 5 and 11 leave out the shape, the name and the rank in different
        // rows, so many mixtures of present and missing values occur. Row 0 lacks all three.
        if (at % 7 != 0) rows->SetShape(kShape, LineShape({{at * 1.0, 0}, {at * 1.0, at % 3 + 1.0}}));
        if (at % 5 != 0) rows->SetText(kName, ToString(at));
        rows->SetInteger(kKind, 7);
        // Whole numbers, which SQLite keeps as integers, -0, which it keeps as 0, and fractions.
        rows->SetNumber(kMinutes, at % 4 == 0 ? at / 4.0 : at % 4 == 1 ? -0.0 : at / 3.0);
        if (at % 11 != 0) rows->SetInteger(kRank, at % 11);
      }
      RETURN_IF_FAILED(cursor->InsertBatch(std::move(rows)));
    }
    return cursor->Flush();
  };
  // Reads the records from the file through a connection of its own rather than through the table.
  // quote() writes integers, fractions, texts and blobs differently, so a value kept as another
  // type shows. It also turns a null into the word NULL, without which the joined text of the
  // whole row would be null.
  const auto records = [&](StringView table) {
    gdb::Connection database;
    EXPECT_TRUE(Succeeded(database.Open(PathTo(u"city.gdb/data.gpkg"), false, true)));
    std::string held;
    EXPECT_TRUE(Succeeded(database.ForEach(
        [&](const gdb::Statement& row) { held.append(row.Bytes(0)).append("\n"); },
        "SELECT ObjectID || ' ' || quote(Shape) || ' ' || quote(Name) || ' ' || quote(Kind) || ' ' || quote(Minutes) "
        "|| ' ' || quote(Rank) || ' ' || quote(Shape_Length) FROM " + gdb::Quoted(table) + " ORDER BY ObjectID")));
    return held;
  };

  const ComPtr<ITable> small = make(u"Small");
  const ComPtr<ITable> large = make(u"Large");
  // `make` reports a failure without ending the test and then gives a null table, so this has to
  // stop before the tables are dereferenced.
  ASSERT_TRUE(small && large);
  ASSERT_TRUE(Succeeded(insert(*small, kRows / 20)));
  ASSERT_TRUE(Succeeded(insert(*large, kLarge)));
  const std::string stored = records(u"Large");
  // One line for each record: the 10000 inserted rows and the "old" one that `make` puts in.
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), kRows + 1);
  // Compared as a plain truth, so that a difference prints the short message instead of two texts
  // of 10001 lines each.
  EXPECT_TRUE(stored == records(u"Small")) << "the large batch stored other records";
  {
    EditSession edits;
    ASSERT_TRUE(Succeeded(edits.Start(*large)));
    ASSERT_TRUE(Succeeded(insert(*large, kLarge)));
    ASSERT_TRUE(Succeeded(edits.Discard()));
  }
  EXPECT_TRUE(records(u"Large") == stored) << "a discarded edit session left rows";

  const ComPtr<ITable> indexed = make(u"Indexed");
  ASSERT_TRUE(indexed);
  // The batches give each row the Kind 7, so under this unique index their second row already
  // fails. The rows "old" and "outer" have the kinds 1 and 2 and do not clash with them.
  ASSERT_TRUE(Succeeded(indexed->AddIndex({u"OneEach", {u"Kind"}, true})));
  EditSession outer;
  ASSERT_TRUE(Succeeded(outer.Start(*indexed)));
  ASSERT_TRUE(Succeeded(InsertRows(*indexed, {{Variant(), u"outer", 2, 0.5, 1}})));
  {
    EditSession inner;
    ASSERT_TRUE(Succeeded(inner.Start(*indexed)));
    EXPECT_THAT(ToUtf8(TakeErrorInfo(insert(*indexed, kLarge))), HasSubstr("UNIQUE"));
    EXPECT_TRUE(FAILED(inner.Save()));
  }
  ASSERT_TRUE(Succeeded(outer.Save()));
  // The "outer" row was pending when the inner session failed, and it must still be there once the
  // outer session is saved.
  EXPECT_EQ(ColumnText(*indexed, u"Name"), "old,outer");
}

TEST_F(TableTest, AShapeWhoseLengthIsBeyondTheRangeOfDoublesIsRefusedRatherThanKeptAsInfinite) {
  ComPtr<ITable> lines;
  ASSERT_TRUE(Succeeded(workspace_->CreateTable(u"Lines", {ShapeField({GeometryType::Polyline})}, &lines)));
  const std::int32_t shape_field = lines->Fields().Find(FieldType::Geometry);
  // Each ordinate is finite, but the length would be 2e308, above the largest double of about
  // 1.8e308. A check of the ordinates alone would let this shape through and store an infinite
  // length.
  const Shape huge = LineShape({{-1e308, 0}, {1e308, 0}});
  const std::string says = "has a shape so large that its length, which the field \"Shape_Length\" keeps, is beyond "
                           "the range of double-precision numbers";

  ComPtr<IInsertCursor> cursor;
  ASSERT_TRUE(Succeeded(lines->OpenInsertCursor(&cursor)));
  const ComPtr<IRowBuffer> buffer = lines->CreateRowBuffer();
  ASSERT_TRUE(Succeeded(buffer->SetValue(shape_field, MakeGeometry(huge))));
  // SetValue takes the shape, and the refusal comes with Insert. The message names row 1, the ID
  // that the row would have had in the empty table, while a refused batch speaks only of "a new
  // row".
  EXPECT_THAT(ToUtf8(DescribeFailure(cursor->Insert(*buffer, nullptr))), HasSubstr("Row 1 of \"Lines\" " + says));
  std::unique_ptr<RowBatch> batch = cursor->MakeBatch();
  batch->AddRow();
  batch->SetShape(shape_field, huge);
  EXPECT_THAT(ToUtf8(DescribeFailure(cursor->InsertBatch(std::move(batch)))),
              HasSubstr("A new row of \"Lines\" " + says));
  // Neither attempt may leave a row behind, not even one without its length.
  EXPECT_EQ(ColumnText(*lines, u"Shape_Length"), "");
}

TEST_F(TableTest, AnOrdinateThatIsNotAFiniteNumberIsRefusedNamingTheRowAndTheTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Stops keeps z and m, while Flat keeps only x and y. The difference lets a shape with a bad z
  // or m enter a row of Flat and be found out only when that row is given to Stops.
  ComPtr<ITable> stops, flat;
  ASSERT_TRUE(
      Succeeded(workspace_->CreateTable(u"Stops", {ShapeField({GeometryType::Point, {}, true, true})}, &stops)));
  ASSERT_TRUE(Succeeded(workspace_->CreateTable(u"Flat", {ShapeField({GeometryType::Point})}, &flat)));
  const auto point = [](Coordinate at) {
    Shape shape = PointShape(at, true);
    shape.has_m = true;
    return shape;
  };
  ASSERT_TRUE(Succeeded(InsertRows(*stops, {{MakeGeometry(point({1, 2, 3, 4}))}})));
  const std::int32_t shape_field = stops->Fields().Find(FieldType::Geometry);

  // Four of the cases are infinite ordinates. The one that is not a number is a z; the same in m
  // is not refused, as the end of the test shows.
  const std::pair<Coordinate, std::string> refused[] = {
      {{inf, 49, 0, 0}, "x at point 1 is infinite"},  {{9, -inf, 0, 0}, "y at point 1 is infinite"},
      {{9, 49, inf, 0}, "z at point 1 is infinite"},  {{9, 49, nan, 0}, "z at point 1 is not a number"},
      {{9, 49, 0, -inf}, "m at point 1 is infinite"},
  };
  for (const auto& [at, says] : refused) {
    SCOPED_TRACE(says);
    const std::string kept = "which the field \"Shape\" cannot keep";
    const ComPtr<IRowBuffer> buffer = stops->CreateRowBuffer();
    // Here the refusal comes as soon as the value is put into the row. A buffer has no ID yet, so
    // the message says "A new row", whereas the row fetched below is named by its ID.
    EXPECT_THAT(ToUtf8(DescribeFailure(buffer->SetValue(shape_field, MakeGeometry(point(at))))),
                HasSubstr("A new row of \"Stops\" has a shape whose " + says + ", " + kept));
    ComPtr<IRow> row;
    ASSERT_TRUE(Succeeded(stops->GetRow(1, &row)));
    EXPECT_THAT(ToUtf8(DescribeFailure(row->SetValue(shape_field, MakeGeometry(point(at))))),
                HasSubstr("Row 1 of \"Stops\" has a shape whose " + says));

    ComPtr<IInsertCursor> cursor;
    ASSERT_TRUE(Succeeded(stops->OpenInsertCursor(&cursor)));
    std::unique_ptr<RowBatch> batch = cursor->MakeBatch();
    batch->AddRow();
    batch->SetShape(shape_field, point(at));
    // For a batch the refusal waits until InsertBatch: SetShape returns nothing that could report
    // it.
    EXPECT_THAT(ToUtf8(DescribeFailure(cursor->InsertBatch(std::move(batch)))),
                HasSubstr("A new row of \"Stops\" has a shape whose " + says));

    // A class without z and m keeps only x and y of a shape, which another class may then be given whole.
    if (says[0] != 'x' && says[0] != 'y') {
      // The flat row's buffer takes the shape, since its own class needs just x and y, which are
      // finite here. Inserted through the cursor of Stops it must be checked again, against z and
      // m. The message says row 2 because row 1 exists already.
      ComPtr<IRowBuffer> flat_row = flat->CreateRowBuffer();
      ASSERT_TRUE(Succeeded(flat_row->SetValue(flat->Fields().Find(FieldType::Geometry), MakeGeometry(point(at)))));
      EXPECT_THAT(ToUtf8(DescribeFailure(cursor->Insert(*flat_row, nullptr))),
                  HasSubstr("Row 2 of \"Stops\" has a shape whose " + says));
    }
  }
  EXPECT_EQ(ColumnText(*stops, u"ObjectID"), "1");

  // A measure that is not a number stands for none.
  ASSERT_TRUE(Succeeded(InsertRows(*stops, {{MakeGeometry(point({9, 49, 1, nan}))}})));
  ComPtr<IRow> stored;
  ASSERT_TRUE(Succeeded(stops->GetRow(2, &stored)));
  // The missing measure reads back as not a number, and it stays unremarked: the warnings for
  // numbers that were stored as null do not cover it.
  EXPECT_TRUE(std::isnan(stored->Geometry()->Coordinates().points.at(0).m));
  EXPECT_THAT(gdb::TakeNotANumberWarnings(), testing::IsEmpty());
}

TEST_F(TableTest, ANumberThatIsNotANumberIsStoredAsNullWithAWarningForEachFieldNamingItsFirstRow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ComPtr<ITable> trips;
  ASSERT_TRUE(Succeeded(workspace_->CreateTable(
      u"Trips", {{u"Name", FieldType::Text}, {u"Speed", FieldType::Float}, {u"Minutes", FieldType::Double}}, &trips)));
  // Taking the warnings also clears them, so whatever was left from earlier work cannot mix with
  // those expected below.
  gdb::TakeNotANumberWarnings();
  ASSERT_TRUE(
      Succeeded(InsertRows(*trips, {{u"a", 1.5F, nan}, {u"b", static_cast<float>(nan), nan}, {u"c", inf, 4.0}})));
  ComPtr<IInsertCursor> cursor;
  ASSERT_TRUE(Succeeded(trips->OpenInsertCursor(&cursor)));
  std::unique_ptr<RowBatch> batch = cursor->MakeBatch();
  batch->AddRow();
  batch->SetNumber(trips->FindField(u"Minutes"), nan);
  ASSERT_TRUE(Succeeded(cursor->InsertBatch(std::move(batch))));
  ASSERT_TRUE(Succeeded(cursor->Flush()));

  EXPECT_EQ(ColumnText(*trips, u"Minutes"), "null,null,4,null");
  // Infinity is kept in a Float field, although a finite number beyond its range, such as 1e300,
  // is refused. Row 4 is null here because its speed was never set, so it adds no warning.
  EXPECT_EQ(ColumnText(*trips, u"Speed"), "1.5,null,INF,null");
  const String lost = u" is not a number, which a geodatabase cannot keep, so it was stored as null.";
  // One warning for each field, not for each value. Minutes was lost in the rows 1, 2 and 4, so
  // its warning names row 1 and counts 2 more, the last of them from the batch. Speed was lost in
  // row 2 alone, so its warning has no count. Minutes comes first although Speed is the earlier
  // field.
  EXPECT_THAT(gdb::TakeNotANumberWarnings(),
              testing::ElementsAre(
                  Concat(u"Row 1 of \"Trips\": the value of \"Minutes\"", lost, u" So were 2 more of the field."),
                  Concat(u"Row 2 of \"Trips\": the value of \"Speed\"", lost)));
  EXPECT_THAT(gdb::TakeNotANumberWarnings(), testing::IsEmpty());
}

// The stamp stands for the rows' contents: adding a field leaves it alone, each insertion changes
// it even within an unsaved session, and a discard brings the old one back. A caller can thus
// compare stamps to tell whether what it read earlier still holds.
TEST_F(TableTest, TheChangeStampFollowsTheRows) {
  const ComPtr<ITable> table = MakeNames(*workspace_, u"T", {u"a"});
  const std::int64_t first = table->ChangeStamp();
  ASSERT_TRUE(Succeeded(table->AddField({u"More"})));
  EXPECT_EQ(table->ChangeStamp(), first);

  EditSession edits;
  ASSERT_TRUE(Succeeded(edits.Start(*table)));
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"b"}})));
  const std::int64_t second = table->ChangeStamp();
  ASSERT_TRUE(Succeeded(InsertRows(*table, {{u"c"}})));
  EXPECT_NE(second, first);
  // The second insertion is compared with the first one's stamp, so a stamp that changed only once
  // for the whole edit session would fail.
  EXPECT_NE(table->ChangeStamp(), second);
  edits.Discard();
  EXPECT_EQ(table->ChangeStamp(), first);
}

}  // namespace
}  // namespace trellion
