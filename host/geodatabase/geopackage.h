#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/api/fields.h"
#include "host/geodatabase/sqlite.h"

/// The tables that make a database a GeoPackage, kept in step with ours so that other programs can read it.
namespace trellion::gdb::geopackage {

HRESULT Initialize(Connection& database);

/// The statement that makes the table. Several of them may run as one script, and `ListTable` each table after.
std::string CreateTableSql(StringView table, const FieldDefs& fields);
/// Lists a table that has been made among the contents, with its columns' aliases and domains and its shape's column.
/// Gives the number under which the GeoPackage knows the table's spatial reference.
HRESULT ListTable(Connection& database, StringView table, const FieldDefs& fields, std::int32_t* srs_id);
HRESULT DropTable(Connection& database, StringView table);
HRESULT AddColumn(Connection& database, StringView table, const FieldDef& field);
HRESULT DropColumn(Connection& database, StringView table, StringView column);
/// Records that the table's rows have changed, so that its cached extent no longer holds.
HRESULT NoteChange(Connection& database, StringView table);

HRESULT WriteDomain(Connection& database, const FieldDomain& domain);
HRESULT ReadDomains(Connection& database, std::vector<FieldDomain>* domains);

}  // namespace trellion::gdb::geopackage
