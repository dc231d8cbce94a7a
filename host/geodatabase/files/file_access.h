#pragma once

#include "host/geodatabase/files/vector_reader.h"
#include "host/geodatabase/files/vector_writer.h"

namespace trellion::gdb {

/// The files' part of the file library (host/geometry/file_library.h): what vector_reader.h and vector_writer.h
/// declare. The library does the work; in the host, those functions load it and call it here.
struct FileLibrary {
  decltype(&ListLayers) list_layers;
  decltype(&ReadLayerFields) read_layer_fields;
  decltype(&ReadLayerRows) read_layer_rows;
  decltype(&OpenFeatureReader) open_feature_reader;
  decltype(&CheckWritableFormat) check_writable_format;
  decltype(&CheckWrittenPath) check_written_path;
  decltype(&WriteVectorFile) write_vector_file;
  decltype(&RemoveVectorFile) remove_vector_file;
};

inline constexpr const char* kFileLibraryExport = "TrellionFileLibrary";

}  // namespace trellion::gdb
