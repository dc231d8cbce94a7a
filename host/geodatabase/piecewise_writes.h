#pragma once

struct sqlite3;

namespace trellion::gdb {

/// The name of SQLite's own files under another name, which hands a long write to a temporary journal on in pieces.
/// SQLite writes at most 128 KB to a file in one call and takes a write that comes up short as a full disk; a savepoint
/// that outgrows the memory kept for it is moved to such a journal in one write of all it held. It also keeps a log,
/// emptied, where SQLite removes it as the last connection closes (`kept_log.h`), and has the disk hold the folder of
/// a log that was there as it was opened only as `StartSyncingLogFolder` or the log's first sync asks. Registered on
/// the first call.
const char* PiecewiseWritesVfs();

/// As a write begins, has the disk hold the folder of the database's log on a thread of its own, which the log's first
/// sync then waits for, once, as SQLite would otherwise do it in turn after that sync. Nothing where the log was made
/// as it was opened, as SQLite then does it itself.
void StartSyncingLogFolder(sqlite3* database);

}  // namespace trellion::gdb
