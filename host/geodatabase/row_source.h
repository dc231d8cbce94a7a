#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/result.h"

struct sqlite3;

namespace trellion::gdb {

class ValueRows;

/// A batch of rows as SQLite reads them, from a table-valued function for each number of columns (`RowSourceSql`).
/// Its columns are named `c0`, `c1` and so on, one for each column of the rows, and it reads the values where they
/// lie: inserting rows through it takes one statement for a whole batch, and no call for each value to bind it.
struct RowSource {
  const ValueRows* rows = nullptr;
  /// The column, from 0, of the object ID. A row's ID that is one more than the ID of the row before is read as
  /// null, which SQLite takes as the next ID: finding the last row is cheaper than the search that a given ID needs.
  int id_column = 0;
};

/// Makes the function for rows of `columns` columns known to the connection, once: it declares only as many as the
/// rows have, since a table of SQLite's most columns would take longer to declare than a small command to run.
HRESULT RegisterRowSource(sqlite3* database, int columns);
/// What a `RowSource` is bound as, so that SQLite hands it to this function alone.
const char* RowSourcePointerType();
/// "SELECT c0, ?3, ... FROM trellion_rows_N(?1)" for rows of `columns` columns, whose first parameter takes a
/// `RowSource` with `Statement::Bind`. A column marked in `alike` is taken from the parameter `AlikeParameter` gives.
std::string RowSourceSql(int columns, const std::vector<bool>& alike);
/// The parameter that holds the value of `column` (from 0) in every row.
constexpr int AlikeParameter(int column) { return column + 2; }

}  // namespace trellion::gdb
