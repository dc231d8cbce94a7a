#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/text.h"

namespace trellion::gdb {

/// Puts a where clause from outside into parentheses that it cannot leave; a blank one is always true. Refuses
/// unbalanced quotes and parentheses, comments, parameters, sub-queries (a table named after IN among them), further
/// statements, and calls of the database's functions that reach beyond the table, such as load_extension.
HRESULT ConditionSql(StringView where, std::string* sql);

/// The failure for a clause that is not one valid expression.
HRESULT InvalidWhereClause(StringView where, StringView reason);
/// Why the database could not compile a clause over `table`, from its own words: the field or function that is not
/// there, or where the clause stops making sense.
String WhereClauseFault(StringView table, StringView where, std::string_view database_message);

}  // namespace trellion::gdb
