/*
 * Gathers the functions that list, read, check, write and remove vector files into one constant
 * table, handed out through a single C-linkage function.
 */
#include "host/geodatabase/files/file_access.h"

namespace trellion::gdb {
namespace {

constexpr FileLibrary kLibrary = {
    .list_layers = ListLayers,
    .read_layer_fields = ReadLayerFields,
    .read_layer_rows = ReadLayerRows,
    .open_feature_reader = OpenFeatureReader,
    .check_writable_format = CheckWritableFormat,
    .check_written_path = CheckWrittenPath,
    .write_vector_file = WriteVectorFile,
    .remove_vector_file = RemoveVectorFile,
};

}  // namespace

// The table has static storage, so a caller never frees it.
extern "C" const FileLibrary* TrellionFileLibrary() { return &kLibrary; }

}  // namespace trellion::gdb
