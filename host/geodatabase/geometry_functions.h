#pragma once

struct sqlite3;

namespace trellion::gdb {

/// The functions over GeoPackage shapes that the triggers of a spatial index call: ST_IsEmpty, ST_MinX, ST_MaxX,
/// ST_MinY and ST_MaxY. Other programs add such an index, and our writes must keep it true.
void RegisterGeometryFunctions(sqlite3* database);

}  // namespace trellion::gdb
