#pragma once

#include <memory>

#include "host/geodatabase/store.h"

/// Stores that mirror files in a database in memory, so that files get the same queries and transactions as a
/// geodatabase. A file's fields are read when it is opened, and its rows when they are first needed.
namespace trellion::gdb {

/// A folder of shapefiles and dBASE tables. Those that changed are rewritten when the outermost transaction commits.
HRESULT OpenFolderStore(StringView folder, std::shared_ptr<Store>* store);

/// The layers of any other vector file, read-only.
HRESULT OpenVectorFileStore(StringView file, std::shared_ptr<Store>* store);

/// A warning for each value that GDAL changed as it read a file, since the last call, oldest first.
StringArray TakeReadWarnings();

}  // namespace trellion::gdb
