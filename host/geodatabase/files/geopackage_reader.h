#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/geodatabase/files/vector_reader.h"

/// Reads a GeoPackage that holds one plain table or feature class with SQLite, as the geodatabase reads its own, so
/// that a command given such a file need not load GDAL. Each gives what its counterpart in vector_reader.h would, or
/// S_FALSE, having read nothing, for a file of any other kind, and warns of the same values changed as they are read.
namespace trellion::gdb {

HRESULT ListGeoPackageLayers(StringView file, std::vector<LayerEntry>* layers);
HRESULT ReadGeoPackageFields(StringView file, StringView layer, FieldDefs* fields);
HRESULT OpenGeoPackageReader(StringView file, StringView layer, StringArray* changed,
                             std::unique_ptr<FeatureReader>* reader);
HRESULT ReadGeoPackageRows(StringView file, StringView layer, const FieldDefs& fields,
                           const std::function<HRESULT(const IRowBuffer&, ObjectId)>& take, StringArray* changed);

}  // namespace trellion::gdb
