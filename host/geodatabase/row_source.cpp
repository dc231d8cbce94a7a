/*
 * Presents a batch of rows in memory to SQLite as a table-valued function, one for each number of
 * columns. `RegisterRowSource` hands that number over as the module's data, and `Connect` declares
 * the columns from it. The statement from `RowSourceSql` passes the bound `RowSource` as the
 * function's argument, which `BestIndex` routes to `Filter`; the cursor then counts through the
 * rows. The cursor keeps only a pointer, so the `RowSource` and its rows must outlast the run of
 * the statement.
 */
#include "host/geodatabase/row_source.h"

#include <sqlite3.h>

#include <cstdint>

#include "host/geodatabase/batch_writer.h"

namespace trellion::gdb {
namespace {

std::string NameFor(int columns) { return "trellion_rows_" + std::to_string(columns); }

/// What the rows' pointer is bound as, so that SQLite hands it only to this function.
constexpr const char* kPointerType = "trellion_row_source";

// SQLite knows only `base`, and the callbacks cast its pointer back to the whole, so `base` must
// stay the first member, as in `Cursor`.
struct Table {
  sqlite3_vtab base{};
  /// The hidden column that takes the rows, after theirs.
  int rows_column = 0;
};

struct Cursor {
  sqlite3_vtab_cursor base{};
  const RowSource* source = nullptr;
  std::size_t row = 0;
};

/// The module's own data is the number of columns.
int Connect(sqlite3* database, void* columns_given, int, const char* const*, sqlite3_vtab** made, char**) {
  const int columns = static_cast<int>(reinterpret_cast<std::intptr_t>(columns_given));
  // Two columns give "CREATE TABLE x(c0,c1,rows HIDDEN)", so the hidden column's index, 2, equals
  // the number of columns.
  std::string schema = "CREATE TABLE x(";
  for (int column = 0; column < columns; ++column) schema += "c" + std::to_string(column) + ",";
  schema += "rows HIDDEN)";
  if (const int code = sqlite3_declare_vtab(database, schema.c_str()); code != SQLITE_OK) return code;
  auto* const table = new Table;
  table->rows_column = columns;
  *made = &table->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  delete reinterpret_cast<Table*>(table);
  return SQLITE_OK;
}

/// Only a plan that is given the rows can read them.
int BestIndex(sqlite3_vtab* table, sqlite3_index_info* plan) {
  const int rows_column = reinterpret_cast<Table*>(table)->rows_column;
  for (int i = 0; i < plan->nConstraint; ++i) {
    const auto& constraint = plan->aConstraint[i];
    if (constraint.iColumn != rows_column || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ || !constraint.usable) continue;
    // The rows become `values[0]` in `Filter`. SQLite must not check the equality itself (`omit`),
    // as `Column` gives null for the hidden column.
    plan->aConstraintUsage[i].argvIndex = 1;
    plan->aConstraintUsage[i].omit = 1;
    plan->estimatedCost = 1;
    return SQLITE_OK;
  }
  // Tells the planner that this plan cannot be used, so that it tries another; the statement fails
  // only if none can.
  return SQLITE_CONSTRAINT;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
  *cursor = &(new Cursor)->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<Cursor*>(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* base, int, const char*, int arguments, sqlite3_value** values) {
  auto& cursor = *reinterpret_cast<Cursor*>(base);
  // Null as well where the argument was not bound as a pointer of this type; `Eof` then ends the
  // scan at once, before `Column` could follow the pointer.
  cursor.source = arguments == 1 ? static_cast<const RowSource*>(sqlite3_value_pointer(values[0], kPointerType))
                                 : nullptr;
  cursor.row = 0;
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
  ++reinterpret_cast<Cursor*>(base)->row;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
  const auto& cursor = *reinterpret_cast<Cursor*>(base);
  return !cursor.source || cursor.row >= cursor.source->rows->Rows();
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  const auto& cursor = *reinterpret_cast<Cursor*>(base);
  const RowSource& source = *cursor.source;
  if (column >= source.rows->Columns()) return SQLITE_OK;  // Null.
  // IDs 7, 8 and 12 are read as 7, null and 12. The null becomes 8 only if 7 is the table's
  // largest ID by then.
  if (column == source.id_column && cursor.row > 0 && source.rows->CountsOn(cursor.row, column)) return SQLITE_OK;
  source.rows->ResultTo(context, cursor.row, column);
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(base)->row);
  return SQLITE_OK;
}

const sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,  // Eponymous only: it exists in every schema, and no statement makes or drops it.
    .xConnect = Connect,
    .xBestIndex = BestIndex,
    .xDisconnect = Disconnect,
    .xDestroy = nullptr,
    .xOpen = Open,
    .xClose = Close,
    .xFilter = Filter,
    .xNext = Next,
    .xEof = Eof,
    .xColumn = Column,
    .xRowid = Rowid,
};

}  // namespace

HRESULT RegisterRowSource(sqlite3* database, int columns) {
  const int code = sqlite3_create_module_v2(database, NameFor(columns).c_str(), &kModule,
                                            reinterpret_cast<void*>(static_cast<std::intptr_t>(columns)), nullptr);
  return code == SQLITE_OK ? S_OK : Failure(E_OUTOFMEMORY, u"There is not enough memory to write the rows.");
}

// Three columns with only the second alike give "SELECT c0, ?3, c2 FROM trellion_rows_3(?1)".
// `alike` needs an entry for each column.
std::string RowSourceSql(int columns, const std::vector<bool>& alike) {
  std::string sql = "SELECT ";
  for (int column = 0; column < columns; ++column) {
    if (column > 0) sql += ", ";
    const bool given = alike[static_cast<std::size_t>(column)];
    sql += (given ? "?" : "c") + std::to_string(given ? AlikeParameter(column) : column);
  }
  return sql + " FROM " + NameFor(columns) + "(?1)";
}

const char* RowSourcePointerType() { return kPointerType; }

}  // namespace trellion::gdb
