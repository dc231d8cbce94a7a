#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/files/vector_writer.h"

namespace trellion::gdb {

/// The files' part of the file library (host/geometry/file_library.h): what vector_reader.h and vector_writer.h
/// declare. The library does the work; in the host, those functions load it and call it here.
struct FileLibrary {
  HRESULT (*list_layers)(StringView file, std::vector<LayerEntry>* layers);
  HRESULT (*read_layer_fields)(StringView file, StringView layer, FieldDefs* fields);
  HRESULT (*read_layer_rows)(StringView file, StringView layer, const FieldDefs& fields,
                             const std::function<HRESULT(const IRowBuffer&, ObjectId)>& take);
  HRESULT (*check_writable_format)(StringView path);
  HRESULT (*write_vector_file)(ITable& table, StringView path, const VectorWriteOptions& options, std::int32_t* rows,
                               StringArray* left_out);
  HRESULT (*remove_vector_file)(StringView path);
};

inline constexpr const char* kFileLibraryExport = "TrellionFileLibrary";

}  // namespace trellion::gdb
