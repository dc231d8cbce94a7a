#pragma once

namespace trellion::gdb {

/// The name of SQLite's own files under another name, which hands a long write to a temporary journal on in pieces.
/// SQLite writes at most 128 KB to a file in one call and takes a write that comes up short as a full disk; a savepoint
/// that outgrows the memory kept for it is moved to such a journal in one write of all it held. It also keeps a log,
/// emptied, where SQLite removes it as the last connection closes (`kept_log.h`). Registered on the first call.
const char* PiecewiseWritesVfs();

}  // namespace trellion::gdb
