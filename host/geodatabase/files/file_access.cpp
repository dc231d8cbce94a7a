/*
 * Reads, checks, writes and removes vector files by passing each call on, either to the built-in
 * GeoPackage reader or to a table of functions in a separately loaded library. The four reading
 * calls try the GeoPackage reader first, and its S_FALSE means that the file is left to the
 * library. Its other results, failures included, are final. Checks, writes and removals go
 * straight to the library, even for a GeoPackage.
 */
#include "host/geodatabase/files/file_access.h"

#include "host/geodatabase/files/geopackage_reader.h"
#include "host/geometry/file_library.h"

namespace trellion::gdb {
namespace {

// Null where the table cannot be loaded, which the callers turn into CO_E_DLLNOTFOUND.
const FileLibrary* Library() { return LoadFileLibraryTable<FileLibrary>(kFileLibraryExport); }

}  // namespace

HRESULT ListLayers(StringView file, std::vector<LayerEntry>* layers) {
  if (const HRESULT own = ListGeoPackageLayers(file, layers); own != S_FALSE) return own;
  const FileLibrary* const library = Library();
  if (!library) return CO_E_DLLNOTFOUND;
  const HRESULT listed = library->list_layers(file, layers);
  // GDAL refuses a GeoPackage that lists no table of features or attributes, such as one of tiles alone, as a file of
  // no format that it knows, where it is a workspace with nothing in it to read.
  if (SUCCEEDED(listed)) return listed;
  // The reason is taken out before the second look at the file, so that success leaves none behind
  // and a failure is raised again with its own words.
  const String reason = TakeErrorInfo(listed);
  return IsGeoPackageWithoutLayers(file) ? S_OK : Failure(listed, reason);
}

HRESULT ReadLayerFields(StringView file, StringView layer, FieldDefs* fields) {
  if (const HRESULT own = ReadGeoPackageFields(file, layer, fields); own != S_FALSE) return own;
  const FileLibrary* const library = Library();
  return library ? library->read_layer_fields(file, layer, fields) : CO_E_DLLNOTFOUND;
}

HRESULT ReadLayerRows(StringView file, StringView layer, const FieldDefs& fields,
                      const std::function<HRESULT(const IRowBuffer&, ObjectId)>& take, StringArray* changed) {
  // S_FALSE must come before `take` is given a row, since the library then reads the layer from
  // its start and would hand over the same rows again.
  if (const HRESULT own = ReadGeoPackageRows(file, layer, fields, take, changed); own != S_FALSE) return own;
  const FileLibrary* const library = Library();
  return library ? library->read_layer_rows(file, layer, fields, take, changed) : CO_E_DLLNOTFOUND;
}

HRESULT OpenFeatureReader(StringView file, StringView layer, StringArray* changed,
                          std::unique_ptr<FeatureReader>* reader) {
  if (const HRESULT own = OpenGeoPackageReader(file, layer, changed, reader); own != S_FALSE) return own;
  const FileLibrary* const library = Library();
  return library ? library->open_feature_reader(file, layer, changed, reader) : CO_E_DLLNOTFOUND;
}

HRESULT CheckWritableFormat(StringView path) {
  const FileLibrary* const library = Library();
  return library ? library->check_writable_format(path) : CO_E_DLLNOTFOUND;
}

HRESULT CheckWrittenPath(StringView path, bool append, int scratch_folders) {
  const FileLibrary* const library = Library();
  return library ? library->check_written_path(path, append, scratch_folders) : CO_E_DLLNOTFOUND;
}

HRESULT WriteVectorFile(ITable& table, StringView path, const VectorWriteOptions& options, std::int32_t* rows,
                        StringArray* left_out, FieldRenames* renamed) {
  const FileLibrary* const library = Library();
  return library ? library->write_vector_file(table, path, options, rows, left_out, renamed) : CO_E_DLLNOTFOUND;
}

HRESULT RemoveVectorFile(StringView path) {
  const FileLibrary* const library = Library();
  return library ? library->remove_vector_file(path) : CO_E_DLLNOTFOUND;
}

}  // namespace trellion::gdb
