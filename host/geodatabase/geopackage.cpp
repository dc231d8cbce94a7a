/*
 * Writes the metadata by which other programs find the tables, columns, domains and spatial
 * references in the database. `Initialize` comes first, as the other functions read or write the
 * tables that its script makes. A new table takes two steps: the caller runs the text from
 * `CreateTableSql`, then `ListTable` records it, both taking the shape's type from `ColumnType` so
 * that they agree. No function here starts a transaction, and each stops at its first failure, so
 * what ran before stands unless the caller rolls it back.
 */
#include "host/geodatabase/geopackage.h"

#include <string>
#include <vector>

#include "host/geodatabase/field_values.h"

namespace trellion::gdb::geopackage {
namespace {

// Also the number of a row that `kSchema` inserts, so a table without a reference still points at
// a listed one.
constexpr std::int32_t kUnknownSrs = -1;
// Numbers made up here start this high to stay apart from well-known IDs, which serve as their own
// `srs_id`.
constexpr std::int32_t kFirstCustomSrs = 1'000'000;

// No CREATE here has IF NOT EXISTS, so the script fails on a database that already has these
// tables. The last INSERT declares the two tables that hold aliases and domains as an extension,
// which GeoPackage asks of tables outside its core.
constexpr const char* kSchema = R"sql(
PRAGMA application_id = 0x47504B47;
PRAGMA user_version = 10200;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined Cartesian SRS', -1, 'NONE', -1, 'undefined', NULL),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', NULL);
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE, description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER REFERENCES gpkg_spatial_ref_sys (srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL UNIQUE REFERENCES gpkg_contents (table_name), column_name TEXT NOT NULL,
  geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL REFERENCES gpkg_spatial_ref_sys (srs_id),
  z TINYINT NOT NULL, m TINYINT NOT NULL, PRIMARY KEY (table_name, column_name));
CREATE TABLE gpkg_data_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, name TEXT, title TEXT, description TEXT, mime_type TEXT,
  constraint_name TEXT, PRIMARY KEY (table_name, column_name), UNIQUE (table_name, name));
CREATE TABLE gpkg_data_column_constraints (
  constraint_name TEXT NOT NULL, constraint_type TEXT NOT NULL, value TEXT, min NUMERIC, min_is_inclusive BOOLEAN,
  max NUMERIC, max_is_inclusive BOOLEAN, description TEXT, UNIQUE (constraint_name, constraint_type, value));
CREATE TABLE gpkg_extensions (
  table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL, definition TEXT NOT NULL, scope TEXT NOT NULL,
  UNIQUE (table_name, column_name, extension_name));
INSERT INTO gpkg_extensions
  SELECT column1, NULL, 'gpkg_schema', 'http://www.geopackage.org/spec121/#extension_schema', 'read-write'
  FROM (VALUES ('gpkg_data_columns'), ('gpkg_data_column_constraints'));
)sql";

// SQLite does not enforce the declared length: a text field of length 50 becomes TEXT(50) for
// other programs to read, and one of length 0 plain TEXT.
std::string ColumnType(const FieldDef& field) {
  constexpr const char* kShapes[] = {"GEOMETRY", "POINT", "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON"};
  switch (field.type) {
    case FieldType::Short:
      return "SMALLINT";
    case FieldType::Long:
      return "MEDIUMINT";
    case FieldType::Float:
      return "FLOAT";
    case FieldType::Double:
      return "DOUBLE";
    case FieldType::Text:
      return field.length > 0 ? "TEXT(" + std::to_string(field.length) + ")" : "TEXT";
    case FieldType::Date:
      return "DATETIME";
    case FieldType::ObjectId:
      // SQLite makes a column of exactly this type the table's rowid, so it numbers new rows by
      // itself.
      return "INTEGER PRIMARY KEY NOT NULL";
    case FieldType::Geometry:
      // Indexed by the enum's value: the names must keep the enum's order, and a new shape type
      // needs its own entry.
      return kShapes[static_cast<std::size_t>(field.geometry.type)];
    case FieldType::Blob:
      break;
  }
  return "BLOB";
}

// Finds or makes the number for a reference. Null gives the undefined one, whose row is already
// there, and a well-known ID is used as it is; any other reference is looked up by its definition.
HRESULT RegisterReference(Connection& database, const ISpatialReference* reference, std::int32_t* srs_id) {
  if (!reference) return Return(srs_id, kUnknownSrs);
  const bool has_code = reference->WellKnownId() != 0;
  *srs_id = reference->WellKnownId();
  if (!has_code) {
    Statement found;
    // The inner max is the aggregate over the rows and the outer one picks the larger of two
    // values. Where the highest number is 4326, the first custom reference gets 1000000, not 4327,
    // and the next 1000001. A definition already listed gives its old number.
    RETURN_IF_FAILED(database.First(&found,
                                    "SELECT coalesce((SELECT srs_id FROM gpkg_spatial_ref_sys WHERE definition = ?), "
                                    "max(max(srs_id) + 1, ?)) FROM gpkg_spatial_ref_sys",
                                    reference->Text(), kFirstCustomSrs));
    *srs_id = static_cast<std::int32_t>(found.Integer(0));
  }
  // A reference that is already listed keeps its row. `?2` fills both the number and the
  // organization's own code.
  return database.Run("INSERT OR IGNORE INTO gpkg_spatial_ref_sys VALUES (?1, ?2, ?3, ?2, ?4, NULL)", reference->Name(),
                      *srs_id, has_code ? "EPSG" : "NONE", reference->Text());
}

HRESULT DescribeColumn(Connection& database, StringView table, const FieldDef& field) {
  // A column without a domain whose alias adds nothing to its name gets no row.
  if (!field.domain && (field.alias.empty() || field.alias == field.name)) return S_OK;
  // An empty alias is stored as NULL because names must be unique within a table: SQLite allows
  // many NULLs there, but only one empty string.
  return database.Run(
      "INSERT OR IGNORE INTO gpkg_data_columns (table_name, column_name, name, constraint_name) "
      "VALUES (?, ?, nullif(?, ''), nullif(?, ''))",
      table, field.name, field.alias, field.domain ? field.domain->name : String());
}

/// S_OK when the rows under the domain's name are its codes and no others, in its order; S_FALSE otherwise.
HRESULT IsStored(Connection& database, const FieldDomain& domain) {
  std::size_t matched = 0;
  bool differs = false;
  const auto compare = [&](const Statement& row) {
    // A row beyond the last code finds no code and so counts as a difference; `!code` is tested
    // before the pointer is used.
    const FieldDomain::Code* code = matched < domain.codes.size() ? &domain.codes[matched++] : nullptr;
    differs = differs || !code || row.Bytes(0) != "enum" || row.Text(1) != ToString(code->value) || row.IsNull(2) ||
              row.Text(2) != code->name;
  };
  RETURN_IF_FAILED(database.ForEach(compare,
                                    "SELECT constraint_type, value, description FROM gpkg_data_column_constraints "
                                    "WHERE constraint_name = ? ORDER BY rowid",
                                    domain.name));
  // Catches too few rows: three codes against two matching rows leave `matched` at 2. A domain
  // without codes and without rows counts as stored.
  return differs || matched < domain.codes.size() ? S_FALSE : S_OK;
}

}  // namespace

HRESULT Initialize(Connection& database) {
  ComPtr<ISpatialReference> wgs84;
  std::int32_t srs_id = 0;
  RETURN_IF_FAILED(database.Script(kSchema));
  // GeoPackage requires WGS 84 to be listed beside the two undefined references, even before a
  // table uses it. The number given back is not needed.
  RETURN_IF_FAILED(SpatialReferenceFromId(kWgs84, &wgs84));
  return RegisterReference(database, wgs84.Get(), &srs_id);
}

// The text ends without a semicolon, so a caller that joins several into one script must separate
// them. `fields` must not be empty, since SQLite takes no table without columns.
std::string CreateTableSql(StringView table, const FieldDefs& fields) {
  std::string columns;
  for (const FieldDef& field : fields) {
    columns += (columns.empty() ? "" : ", ") + Quoted(field.name) + " " + ColumnType(field);
  }
  return "CREATE TABLE " + Quoted(table) + " (" + columns + ")";
}

HRESULT ListTable(Connection& database, StringView table, const FieldDefs& fields, std::int32_t* srs_id) {
  for (const FieldDef& field : fields) RETURN_IF_FAILED(DescribeColumn(database, table, field));
  const std::int32_t shape = fields.Find(FieldType::Geometry);
  // A table without a shape is listed as attributes, and `srs_id` is left as the caller set it.
  if (shape == kNoField) {
    return database.Run("INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES (?1, 'attributes', ?1)",
                        table);
  }
  const GeometryDef& geometry = fields[shape].geometry;
  // The reference goes first, then the contents, then the geometry column, since each later row
  // refers to the earlier ones.
  RETURN_IF_FAILED(RegisterReference(database, geometry.spatial_reference.Get(), srs_id));
  RETURN_IF_FAILED(database.Run(
      "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES (?1, 'features', ?1, ?2)", table,
      *srs_id));
  return database.Run("INSERT INTO gpkg_geometry_columns VALUES (?, ?, ?, ?, ?, ?)", table, fields[shape].name,
                      ColumnType(fields[shape]), *srs_id, geometry.has_z ? 1 : 0, geometry.has_m ? 1 : 0);
}

HRESULT DropTable(Connection& database, StringView table) {
  // A spatial index that another program added goes with its table: its triggers go with the table itself, and the
  // index's own table and its row in gpkg_extensions are removed here, so no other program sees an index that is stale.
  std::vector<String> indexes;
  // The names are gathered before anything is dropped, as SQLite refuses to drop a table while the
  // connection is still reading. For column `shape` of table `roads`, the index is
  // `rtree_roads_shape`.
  RETURN_IF_FAILED(database.ForEach(
      [&](const Statement& row) { indexes.push_back(Concat(u"rtree_", table, u"_", row.Text(0))); },
      "SELECT column_name FROM gpkg_extensions WHERE table_name = ? AND extension_name = 'gpkg_rtree_index'", table));
  for (const String& index : indexes) RETURN_IF_FAILED(database.Run("DROP TABLE IF EXISTS " + Quoted(index)));
  // gpkg_contents comes last because gpkg_geometry_columns refers to it.
  for (const std::string list : {"gpkg_data_columns", "gpkg_geometry_columns", "gpkg_extensions", "gpkg_contents"}) {
    RETURN_IF_FAILED(database.Run("DELETE FROM " + list + " WHERE table_name = ?", table));
  }
  return database.Run("DROP TABLE IF EXISTS " + Quoted(table));
}

HRESULT AddColumn(Connection& database, StringView table, const FieldDef& field) {
  // The column's default is what the rows that are already there read as, so none of them is rewritten.
  Statement literal;
  // ALTER TABLE takes no bound parameters, so SQLite itself writes the value as a literal: O'Brien
  // becomes 'O''Brien', and null becomes NULL.
  RETURN_IF_FAILED(database.Prepare(&literal, "SELECT quote(?)"));
  BindValue(literal, 1, field, InitialValue(field), kUnknownSrs);
  RETURN_IF_FAILED(literal.Step());
  const std::string column = Quoted(field.name) + " " + ColumnType(field) + " DEFAULT " + std::string(literal.Bytes(0));
  literal.Reset();
  // SQLite adds no primary key this way, so the field cannot be an `ObjectId`.
  RETURN_IF_FAILED(database.Run("ALTER TABLE " + Quoted(table) + " ADD COLUMN " + column));
  return DescribeColumn(database, table, field);
}

HRESULT DropColumn(Connection& database, StringView table, StringView column) {
  RETURN_IF_FAILED(
      database.Run("DELETE FROM gpkg_data_columns WHERE table_name = ? AND column_name = ?", table, column));
  // SQLite refuses to drop a column that an index uses, so such an index must go first.
  return database.Run("ALTER TABLE " + Quoted(table) + " DROP COLUMN " + Quoted(column));
}

// Clearing the extent spares reading the table's shapes on each change. A table that is not listed
// matches no row, which is no failure.
HRESULT NoteChange(Connection& database, StringView table) {
  return database.Run(
      "UPDATE gpkg_contents SET last_change = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
      "min_x = NULL, min_y = NULL, max_x = NULL, max_y = NULL WHERE table_name = ?",
      table);
}

HRESULT WriteDomain(Connection& database, const FieldDomain& domain) {
  // The classes of a layer name the same few domains again and again; reading one costs less than writing it anew.
  const HRESULT stored = IsStored(database, domain);
  // Returns both a match and a failed read; only S_FALSE goes on to write.
  if (stored != S_FALSE) return stored;
  // All the rows go, not just those that differ, so that the new ones get rising rowids in the
  // domain's order, which both readers sort by.
  RETURN_IF_FAILED(database.Run("DELETE FROM gpkg_data_column_constraints WHERE constraint_name = ?", domain.name));
  for (const FieldDomain::Code& code : domain.codes) {
    // The column is TEXT, so code 3 is kept as '3', the form that `IsStored` compares. Of two
    // codes with one value, the later stays.
    RETURN_IF_FAILED(database.Run(
        "INSERT OR REPLACE INTO gpkg_data_column_constraints (constraint_name, constraint_type, value, description) "
        "VALUES (?, 'enum', ?, ?)",
        domain.name, code.value, code.name));
  }
  return S_OK;
}

HRESULT ReadDomains(Connection& database, std::vector<FieldDomain>* domains) {
  const auto add_code = [&](const Statement& row) {
    // Rows arrive sorted by name, so a change of name starts a new domain: A, A, B give two
    // domains. A domain without codes has no rows and is not read back.
    if (domains->empty() || domains->back().name != row.Text(0)) domains->push_back({row.Text(0), {}});
    domains->back().codes.push_back({static_cast<std::int32_t>(row.Integer(1)), row.Text(2)});
  };
  return database.ForEach(add_code,
                          "SELECT constraint_name, value, description FROM gpkg_data_column_constraints "
                          "WHERE constraint_type = 'enum' ORDER BY constraint_name, rowid");
}

}  // namespace trellion::gdb::geopackage
