#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/api/tables.h"

/// Reads any vector file that GDAL knows. An empty layer name means the file's first layer.
/// These run in the file library, which links GDAL: a function added here needs its row in file_access.h.
namespace trellion::gdb {

/// The extension of old turn tables, which are read as dBASE tables.
inline constexpr StringView kTurnTableExtension = u"trn";

/// Whether the path ends as a shapefile or a dBASE table does.
bool IsFolderTable(StringView path);

struct LayerEntry {
  String name;
  bool has_shapes = false;
};

HRESULT ListLayers(StringView file, std::vector<LayerEntry>* layers);

/// The object ID field, the geometry field if there are shapes, then the layer's own fields.
HRESULT ReadLayerFields(StringView file, StringView layer, FieldDefs* fields);

/// Reads a layer's features in turn, into buffers with the fields that `ReadLayerFields` gave.
class FeatureReader {
 public:
  virtual ~FeatureReader() = default;

  /// Fills `row` with the next feature; S_FALSE after the last.
  virtual HRESULT Next(IRowBuffer& row, ObjectId* id) = 0;
  /// How many features there are, without reading them where the format keeps a count.
  virtual HRESULT Count(std::int64_t* count) = 0;
};

/// Adds to `changed` a warning for each value that GDAL changed as it read it. `changed` may be null, and must
/// otherwise outlive the reader, which adds the last warnings as it goes.
HRESULT OpenFeatureReader(StringView file, StringView layer, StringArray* changed,
                          std::unique_ptr<FeatureReader>* reader);

/// Hands each feature to `take` in a buffer with the fields that `ReadLayerFields` gave. Adds to `changed` a warning
/// for each value that GDAL changed as it read it, and may be null.
HRESULT ReadLayerRows(StringView file, StringView layer, const FieldDefs& fields,
                      const std::function<HRESULT(const IRowBuffer&, ObjectId)>& take, StringArray* changed);

}  // namespace trellion::gdb
