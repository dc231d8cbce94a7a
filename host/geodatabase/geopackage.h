#pragma once

#include <cstdint>
#include <vector>

#include "host/api/fields.h"
#include "host/geodatabase/sqlite.h"

/// The tables that make a database a GeoPackage, kept in step with ours so that other programs can read it.
namespace trellion::gdb::geopackage {

HRESULT Initialize(Connection& database);

/// Gives the number under which the GeoPackage knows the table's spatial reference.
HRESULT CreateTable(Connection& database, StringView table, const FieldDefs& fields, std::int32_t* srs_id);
HRESULT DropTable(Connection& database, StringView table);
HRESULT AddColumn(Connection& database, StringView table, const FieldDef& field);
HRESULT DropColumn(Connection& database, StringView table, StringView column);
/// Records that the table's rows have changed, so that its cached extent no longer holds.
HRESULT NoteChange(Connection& database, StringView table);

HRESULT WriteDomain(Connection& database, const FieldDomain& domain);
HRESULT ReadDomains(Connection& database, std::vector<FieldDomain>* domains);

}  // namespace trellion::gdb::geopackage
