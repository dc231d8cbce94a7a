/*
 * Searches, counts and inserts rows through cursors over a stored table, and reads those of a file
 * in the same form. A search with neither listed IDs nor an order runs as one statement in order
 * of object ID; any other settles its list of IDs first and then fetches each row by its ID. Both
 * kinds share `SearchCursor::Next` and differ in how `Advance` moves the statement. Insert cursors
 * share the database's batch writer, so a failure may come to light only at a later insert or at
 * `Flush`.
 */
#include "host/geodatabase/cursors.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "host/geodatabase/batch_writer.h"
#include "host/geodatabase/encoded_rows.h"
#include "host/geodatabase/rows.h"
#include "host/geodatabase/where_clause.h"
#include "platform/format.h"
#include "platform/object.h"

namespace trellion::gdb {
namespace {

/// Prepares `before`, the filter's where clause and `after` as one statement.
HRESULT PrepareSearch(const TableHandle& table, const std::string& before, StringView where, const std::string& after,
                      Statement* statement) {
  std::string condition;
  // Callers add " AND ..." or an order behind the condition, so it has to be there, as one
  // expression, even for an empty where clause.
  RETURN_IF_FAILED(ConditionSql(where, &condition));
  Connection& database = table.GetStore().Database();
  const HRESULT result = database.Prepare(statement, before + " WHERE " + condition + after);
  if (SUCCEEDED(result) && !where.empty()) statement->RunsWhereClause(where);
  // Only a plain E_FAIL is put down to the clause; other results, and those of searches without a
  // clause, go out with their own error.
  if (result != E_FAIL || where.empty()) return result;
  // The database's words name its own file, which the user never gave.
  ClearErrorInfo();
  return InvalidWhereClause(where, WhereClauseFault(table->Entry().name, where, database.LastMessage()));
}

// The ID comes last, which settles ties and follows the comma that each key leaves. A
// case-sensitive key "pop", descending, gives the quoted name, " DESC, " and the ID; no keys at
// all give the order of IDs.
HRESULT OrderSql(const StoredTable& table, const std::vector<SortKey>& keys, std::string* sql) {
  *sql = " ORDER BY ";
  for (const SortKey& key : keys) {
    std::int32_t field = kNoField;
    RETURN_IF_FAILED(RequireField(table, key.field, &field));
    *sql += Quoted(table.Fields()[field].name);
    if (!key.case_sensitive) *sql += " COLLATE " + std::string(kIgnoringCase);
    *sql += key.ascending ? ", " : " DESC, ";
  }
  *sql += table.IdSql();
  return S_OK;
}

HRESULT MaskOf(const StoredTable& table, const StringArray& names, FieldMask* mask) {
  // No names means every field, so the mask starts all true; otherwise it starts all false, and
  // each name marks its own field.
  mask->assign(table.Fields().Count(), names.empty());
  for (const String& name : names) {
    std::int32_t field = kNoField;
    RETURN_IF_FAILED(RequireField(table, name, &field));
    (*mask)[field] = true;
  }
  return S_OK;
}

// Besides sparing a row from being fetched twice, this gives the order that `std::binary_search`
// needs: 7, 3, 7 becomes 3, 7.
std::vector<ObjectId> SortedOnce(std::vector<ObjectId> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// `Advance` gives S_OK with the statement on a row, S_FALSE at the end, or a failure; in the last
// two cases the caller's row stays null.
class SearchCursor : public ComObject<ICursor> {
 public:
  SearchCursor(const TableHandle& table, Recycling recycling) : table_(table), recycling_(recycling) {}

  const FieldDefs& Fields() const override { return table_->Fields(); }

  HRESULT Next(ComPtr<IRow>* row) override {
    row->Reset();
    if (const HRESULT found = Advance(); found != S_OK) return found;
    // With recycling, one row object is filled again at each call, so a caller that keeps it sees
    // its values replaced by the next row's.
    if (!row_ || recycling_ == Recycling::Off) row_ = MakeObject<Row>(table_, table_.Version());
    RETURN_IF_FAILED(table_->ReadValues(statement_, row_->Refill()));
    return Return(row, row_.Get());
  }

 protected:
  /// Brings the statement to the next row.
  virtual HRESULT Advance() = 0;

  const TableHandle table_;
  Statement statement_;

 private:
  Recycling recycling_;
  ComPtr<Row> row_;
};

/// Walks the table in order of object ID. The store may stop the statement at any time; it then resumes after the last
/// ID.
class ScanCursor final : public SearchCursor {
 public:
  using SearchCursor::SearchCursor;

  HRESULT Open(const std::string& select, StringView where, bool read_once) {
    read_once_ = read_once;
    const std::string& id = table_->IdSql();
    Statement last;
    // The highest ID is fixed at the start, so rows added later with higher IDs are not visited.
    // Otherwise a caller that inserts into the table while scanning it might never reach an end.
    RETURN_IF_FAILED(table_.GetStore().Database().First(&last, "SELECT max(" + id + ") FROM " + table_->TableSql()));
    end_ = last.Integer(0);
    // The ID is all that is needed to resume, as rows come in its order and the comparison leaves
    // out the one last visited.
    return PrepareSearch(table_, select, where, " AND " + id + " > ? ORDER BY " + id, &statement_);
  }

 private:
  HRESULT Advance() override {
    while (position_ < end_) {
      // True at the first call and after the store has stopped the statement. If 41 was the last
      // ID visited, the search starts again at the first ID above 41.
      if (!statement_.IsRunning()) statement_.Bind(1, position_);
      const HRESULT found = statement_.Step();
      RETURN_IF_FAILED(found);
      // The ID is read by its field index, so the select must keep it in that column even if the
      // mask leaves it out. When rows run out, one past the end stands in: with an end of 10 the
      // position becomes 11, which ends the loop, and later calls do not enter it.
      const std::int64_t id = found == S_OK ? statement_.Integer(table_->IdField()) : end_ + 1;
      if (id <= position_) continue;  // An edit has moved a visited row further along an index.
      position_ = id;
      if (id <= end_) return S_OK;
    }
    statement_.Reset();
    // Reached only by a scan that runs to its end, not by one given up halfway.
    if (read_once_) table_.GetStore().Database().ForgetPages();
    return S_FALSE;
  }

  // The lowest value there is, so that zero and negative IDs are visited too.
  std::int64_t position_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t end_ = 0;
  bool read_once_ = false;
};

/// Fetches listed rows one by one.
class ListCursor final : public SearchCursor {
 public:
  using SearchCursor::SearchCursor;

  // The IDs are fetched in the order given, which is how a sorted search keeps its order.
  HRESULT Open(const std::string& select, StringView where, std::vector<ObjectId> ids) {
    ids_ = std::move(ids);
    RETURN_IF_FAILED(table_.GetStore().Database().Prepare(&read_lock_, "SELECT 1 FROM trellion_items"));
    return PrepareSearch(table_, select, where, " AND " + table_->IdSql() + " = ?", &statement_);
  }

 private:
  HRESULT Advance() override {
    // Taken at the first call, and again if the statement has been stopped since.
    if (!read_lock_.IsRunning()) RETURN_IF_FAILED(read_lock_.Step());
    while (next_ < ids_.size()) {
      // SQLite does not let parameters be bound while a statement is still on a row.
      statement_.Reset();
      statement_.Bind(1, ids_[next_++]);
      // S_FALSE here means that this one row is gone or fails the condition, so the next ID is
      // tried. Only a row or a failure leaves the loop.
      if (const HRESULT found = statement_.Step(); found != S_FALSE) return found;
    }
    statement_.Reset();
    read_lock_.Reset();
    return S_FALSE;
  }

  std::vector<ObjectId> ids_;
  std::size_t next_ = 0;
  /// Kept running, so that the file is locked once and not for each row.
  Statement read_lock_;
};

class FileCursor final : public ComObject<ICursor> {
 public:
  FileCursor(TableHandle table, std::unique_ptr<FeatureReader> file, Recycling recycling)
      : table_(std::move(table)), file_(std::move(file)), recycling_(recycling) {}

  const FieldDefs& Fields() const override { return table_->Fields(); }

  HRESULT Next(ComPtr<IRow>* row) override {
    row->Reset();
    // Made before the read, unlike in `SearchCursor`, as the reader fills the row itself. At the
    // end of the file the caller still gets null.
    if (!row_ || recycling_ == Recycling::Off) row_ = MakeObject<Row>(table_, table_.Version());
    ObjectId id = 0;
    if (const HRESULT read = file_->Next(*row_, &id); read != S_OK) return read;
    // Taking the values again also forgets that filling them changed them.
    row_->Refill()[table_->IdField()] = id;
    return Return(row, row_.Get());
  }

 private:
  const TableHandle table_;
  const std::unique_ptr<FeatureReader> file_;
  const Recycling recycling_;
  ComPtr<Row> row_;
};

class InsertCursor final : public ComObject<IInsertCursor> {
 public:
  explicit InsertCursor(TableHandle table) : table_(std::move(table)) {}

  HRESULT Insert(const IRowBuffer& row, ObjectId* id) override { return Write(row, std::nullopt, id); }
  HRESULT InsertWithId(const IRowBuffer& row, ObjectId id) override { return Write(row, id, nullptr); }
  std::unique_ptr<RowBatch> MakeBatch() override { return std::make_unique<EncodedRows>(table_->Layout()); }

  HRESULT InsertBatch(std::unique_ptr<RowBatch> rows) override {
    // The cast gives null for a batch of another class and for no batch at all, so both end in the
    // error below.
    auto* const encoded = dynamic_cast<EncodedRows*>(rows.get());
    if (!encoded) return Failure(E_INVALIDARG, u"The rows were not made by an insert cursor of the store.");
    // A failure while the rows were encoded is kept in the batch and reported here, before any are
    // written.
    RETURN_IF_FAILED(encoded->Outcome());
    if (encoded->Rows() == 0) return S_OK;
    RETURN_IF_FAILED(Writer().Failed());
    RETURN_IF_FAILED(table_.StartWriting());
    // The rows were encoded for the layout that the table had at `MakeBatch`, so they cannot go
    // into one that has changed since.
    if (!encoded->Layout().Matches(*table_->Layout())) {
      return Failure(E_FAIL, Format(u"The fields of \"%s\" changed while rows were made for it.", table_->Entry().name));
    }
    return table_->InsertRows(encoded->TakeRows());
  }
  // A failed write is reported first, and the store is then not settled.
  HRESULT Flush() override {
    RETURN_IF_FAILED(Writer().Outcome());
    return table_.GetStore().Settle();
  }

 private:
  // Nobody receives the result here, so a caller that must know whether its rows were stored has
  // to call `Flush` itself.
  void FinalRelease() override { Flush(); }

  // It belongs to the database and not to the cursor, so a failure of rows from one cursor is also
  // reported to the others on that database.
  BatchWriter& Writer() const { return table_.GetStore().Database().Writer(); }

  HRESULT Write(const IRowBuffer& row, std::optional<ObjectId> chosen_id, ObjectId* id) {
    RETURN_IF_FAILED(Writer().Failed());
    RETURN_IF_FAILED(table_.StartWriting());
    return table_->Insert(row, chosen_id, id);
  }

  TableHandle table_;
};

}  // namespace

HRESULT RequireField(const StoredTable& table, StringView name, std::int32_t* index) {
  *index = table.Fields().Find(name);
  if (*index != kNoField) return S_OK;
  return Failure(E_INVALIDARG, Format(u"\"%s\" has no field \"%s\".", table.Entry().name, name));
}

HRESULT CountRows(const TableHandle& table, const QueryFilter& filter, std::int32_t* count) {
  // The order is left out, as it cannot change the count. An ID listed twice counts once: 4, 4, 9
  // gives 2 if both rows match.
  if (filter.object_ids) {
    std::vector<ObjectId> ids;
    RETURN_IF_FAILED(SelectIds(table, {.where = filter.where, .object_ids = filter.object_ids}, &ids));
    return Return(count, static_cast<std::int32_t>(ids.size()));
  }
  Statement counter;
  const std::string select = "SELECT count(*) FROM " + table->TableSql();
  // Without a condition SQLite counts pages and not rows.
  RETURN_IF_FAILED(filter.where.empty() ? table.GetStore().Database().Prepare(&counter, select)
                                        : PrepareSearch(table, select, filter.where, "", &counter));
  RETURN_IF_FAILED(counter.Step());
  return Return(count, static_cast<std::int32_t>(counter.Integer(0)));
}

HRESULT SelectIds(const TableHandle& table, const QueryFilter& filter, std::vector<ObjectId>* ids) {
  ids->clear();
  // `OpenSearchCursor` calls back here only for a search with an order, and this one has none, so
  // the two do not call each other without end.
  if (filter.object_ids && filter.order_by.empty()) {
    ComPtr<ICursor> cursor;
    const QueryFilter ids_only{filter.where, filter.object_ids, {table->Fields()[table->IdField()].name}};
    RETURN_IF_FAILED(OpenSearchCursor(table, ids_only, Recycling::On, &cursor));
    return ForEachRow(*cursor, [&](IRow& row) {
      ids->push_back(row.Id());
      return S_OK;
    });
  }

  std::string order;
  Statement search;
  RETURN_IF_FAILED(OrderSql(*table.Version(), filter.order_by, &order));
  RETURN_IF_FAILED(
      PrepareSearch(table, "SELECT " + table->IdSql() + " FROM " + table->TableSql(), filter.where, order, &search));
  HRESULT found = S_OK;
  while ((found = search.Step()) == S_OK) ids->push_back(static_cast<ObjectId>(search.Integer(0)));
  RETURN_IF_FAILED(found);
  // Sifted after the search, which leaves the order as it is: sorted IDs 9, 2, 5 with 5 and 9
  // listed become 9, 5.
  if (filter.object_ids) {
    const std::vector<ObjectId> selected = SortedOnce(*filter.object_ids);
    std::erase_if(*ids, [&](ObjectId id) { return !std::binary_search(selected.begin(), selected.end(), id); });
  }
  return S_OK;
}

HRESULT OpenSearchCursor(const TableHandle& table, const QueryFilter& filter, Recycling recycling,
                         ComPtr<ICursor>* cursor) {
  FieldMask mask;
  RETURN_IF_FAILED(MaskOf(*table.Version(), filter.sub_fields, &mask));
  const std::string select = table->SelectSql(mask);
  if (!filter.object_ids && filter.order_by.empty()) {
    const auto scan = MakeObject<ScanCursor>(table, recycling);
    RETURN_IF_FAILED(scan->Open(select, filter.where, filter.read_once));
    return Return(cursor, scan);
  }

  const auto list = MakeObject<ListCursor>(table, recycling);
  if (filter.order_by.empty()) {
    RETURN_IF_FAILED(list->Open(select, filter.where, SortedOnce(*filter.object_ids)));
  } else {
    std::vector<ObjectId> ids;
    RETURN_IF_FAILED(SelectIds(table, filter, &ids));
    // These IDs have already met the where clause, so it is not checked again. They skip
    // `SortedOnce`, which would undo their order.
    RETURN_IF_FAILED(list->Open(select, {}, std::move(ids)));
  }
  return Return(cursor, list);
}

ComPtr<ICursor> MakeFileCursor(TableHandle table, std::unique_ptr<FeatureReader> file, Recycling recycling) {
  return MakeObject<FileCursor>(std::move(table), std::move(file), recycling);
}

HRESULT CountFeatures(FeatureReader& file, std::int32_t* count) {
  std::int64_t counted = 0;
  RETURN_IF_FAILED(file.Count(&counted));
  // Checked before the cast, which would turn a count above 2,147,483,647 into a wrong number.
  if (!std::in_range<std::int32_t>(counted)) return Failure(E_FAIL, u"The file holds too many rows to count.");
  return Return(count, static_cast<std::int32_t>(counted));
}

ComPtr<IInsertCursor> MakeInsertCursor(TableHandle table) { return MakeObject<InsertCursor>(std::move(table)); }

}  // namespace trellion::gdb
