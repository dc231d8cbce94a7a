#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/api/tables.h"
#include "platform/cancel.h"

/// These run in the file library, which links GDAL: a function added here needs its row in file_access.h.
namespace trellion::gdb {

struct VectorWriteOptions {
  QueryFilter filter = {};
  /// Adds to the file's first layer, matching fields by name, instead of replacing the file.
  bool append = false;
  /// What a new file's shapes are projected to; null for the table's own.
  ComPtr<ISpatialReference> reference = {};
  ITrackCancel* cancel = nullptr;
  /// Told of each value that the format cannot hold whole, by row and field.
  StringArray* changed = nullptr;
  /// Places a new file only where none stands, so that it never replaces one that another program has made meanwhile:
  /// the write then gives S_FALSE, with nothing placed.
  bool keep_existing = false;
};

/// Fails, saying which formats there are, unless the path's extension names one that can be written.
HRESULT CheckWritableFormat(StringView path);

/// S_OK where a file that `WriteVectorFile` writes, or appends to, at `path` can be written there once it is made in
/// `scratch_folders` scratch folders, one in another, beside its place: where GDAL takes its path whole, its folder
/// takes its name with what is added to it beside it, and a new .gpkg file may have a table of its name. Else why not,
/// with what may be given instead.
HRESULT CheckWrittenPath(StringView path, bool append, int scratch_folders);

/// A field's name, and the one that it has in a target that cannot take the first.
using FieldRenames = std::vector<std::pair<String, String>>;

/// Writes a table in the format that the path's extension names, beside the path, and then renames it into place.
/// The fields that the store fills are left out. On an append, which matches fields as one to a table does, `left_out`
/// gets the table's fields, its shape among them, that the file has no place for. A new file's format may hold shorter
/// names than the table's, as `renamed` tells.
HRESULT WriteVectorFile(ITable& table, StringView path, const VectorWriteOptions& options, std::int32_t* rows,
                        StringArray* left_out = nullptr, FieldRenames* renamed = nullptr);

/// Removes a file, and for a shapefile those that belong to it.
HRESULT RemoveVectorFile(StringView path);

}  // namespace trellion::gdb
