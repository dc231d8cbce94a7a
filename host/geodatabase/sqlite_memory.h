#pragma once

namespace trellion::gdb {

/// Has SQLite take its blocks of up to 4 KB from lists of its own, by size, and the larger ones from the system.
/// Reading a geodatabase's schema as it opens makes thousands of small blocks, for each table and each of its columns,
/// which it frees as it closes; the system's allocator takes several times as long for each. Before SQLite is started,
/// once.
void UseSmallBlocksForSqlite();

}  // namespace trellion::gdb
