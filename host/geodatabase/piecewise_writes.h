#pragma once

struct sqlite3;

namespace trellion::gdb {

/// The name of SQLite's own files under another name, which hands a long write to a temporary journal on in pieces.
/// SQLite writes at most 128 KB to a file in one call and takes a write that comes up short as a full disk; a savepoint
/// that outgrows the memory kept for it is moved to such a journal in one write of all it held. It also keeps a log,
/// emptied, where SQLite removes it as the last connection closes (`kept_log.h`), has the disk hold the folder of a log
/// that was there as it was opened only as `PrepareLogForWriting` or the log's first sync asks, writes the frames of
/// such a log beyond a transaction's first megabyte on a thread of its own (`WriteBehind`), but those that end a
/// commit, and spares a sync of the log that has nothing to do. Registered on the first call.
const char* PiecewiseWritesVfs();

/// As a write begins, has the disk hold the folder of the database's log on a thread of its own, which the log's first
/// sync then waits for, once, as SQLite would otherwise do it in turn after that sync; nothing there where the log was
/// made as it was opened, as SQLite then does it itself. And has the log read the database's index of it, so that the
/// sync with which SQLite begins to copy the log into the database is spared where the disk already holds every frame
/// that the index holds as committed: nothing was written since the log's last sync, and nobody committed since.
void PrepareLogForWriting(sqlite3* database);

}  // namespace trellion::gdb
