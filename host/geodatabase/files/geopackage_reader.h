#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/geodatabase/files/vector_reader.h"

/// Reads a GeoPackage that holds one plain table or feature class with SQLite, as the geodatabase reads its own, so
/// that a command given such a file need not load GDAL. Each gives what its counterpart in vector_reader.h would, or
/// S_FALSE, having read nothing, for a file of any other kind, and warns of the same values changed as they are read.
namespace trellion::gdb {

HRESULT ListGeoPackageLayers(StringView file, std::vector<LayerEntry>* layers);

/// A number that SQLite keeps in a GeoPackage's column, as an integer, a real or a text, as a field of numbers of
/// `type` holds it: none where it is no number or the field cannot hold it, where SQLite would read a text as much of
/// it as makes a number, 0 where none does, and cut a number to fit a smaller field.
Variant StoredNumberAs(const Variant& stored, FieldType type);
/// A date as GDAL reads a GeoPackage's text of one, to the nearest millisecond: none where it cannot be read, as a time
/// alone cannot, and the end of the 59th second for a time in a 60th. The offset from UTC that it may give is left out.
std::optional<Date> StoredDate(StringView text);
/// The same, where the text gives the time to a fraction of a millisecond, as in 08:30:00.1234, else nothing.
std::optional<Date> FinerStoredTime(StringView text);

HRESULT ReadGeoPackageFields(StringView file, StringView layer, FieldDefs* fields);
HRESULT OpenGeoPackageReader(StringView file, StringView layer, StringArray* changed,
                             std::unique_ptr<FeatureReader>* reader);
HRESULT ReadGeoPackageRows(StringView file, StringView layer, const FieldDefs& fields,
                           const std::function<HRESULT(const IRowBuffer&, ObjectId)>& take, StringArray* changed);

/// The kinds of data that a GeoPackage's contents list, by table, such as "features", "attributes" or "tiles"; none for
/// a file that is no GeoPackage.
std::vector<std::pair<String, String>> GeoPackageContents(StringView file);

/// The tables and views of a GeoPackage that its contents do not list, which GDAL reads as layers all the same, such as
/// one made with SQL alone; none of those that make it a GeoPackage or index a listed table. In an SQLite file without
/// the contents of a GeoPackage, every table and view.
StringArray UnlistedGeoPackageTables(StringView file);

/// Whether the file is a GeoPackage that GDAL reads no layer of, since its contents list no table of features or of
/// attributes, as one of tiles alone: a workspace with nothing in it to read.
bool IsGeoPackageWithoutLayers(StringView file);

}  // namespace trellion::gdb
