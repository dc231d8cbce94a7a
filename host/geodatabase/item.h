#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "host/api/tables.h"

namespace trellion::gdb {

/// A dataset's line in the catalog.
struct Item {
  std::int32_t id = 0;  ///< A table's class ID.
  String name;
  DatasetType type = DatasetType::Table;
  String feature_dataset;  ///< Empty at the top level.

  bool IsTable() const { return type == DatasetType::Table || type == DatasetType::FeatureClass; }
};

inline DatasetType TableTypeFor(const FieldDefs& fields) {
  return fields.Find(FieldType::Geometry) == kNoField ? DatasetType::Table : DatasetType::FeatureClass;
}

/// The rest of what the catalog knows of a dataset, which is read only when the dataset is opened.
struct Definition {
  FieldDefs fields;
  ComPtr<ISpatialReference> reference;
  std::int32_t srs_id = 0;
  String alias;
  Subtypes subtypes;
  std::vector<IndexDef> indexes;
  /// A network's graph file, or the file that a table mirrors.
  String file;
  /// Whether the rows of a mirrored file have yet to be read.
  bool rows_pending = false;

  static auto Members(auto& self) {
    return std::tie(self.fields, self.reference, self.srs_id, self.alias, self.subtypes, self.indexes, self.file,
                    self.rows_pending);
  }
};

}  // namespace trellion::gdb
