#pragma once

#include <cstdint>

#include "host/api/network_definition.h"
#include "host/api/tables.h"
#include "host/api/workspaces.h"

namespace trellion {

/// The positions of the fields that decide how the features of a source connect; `kNoField` for those not in use.
struct ConnectivityFields {
  std::int32_t from_elevation = kNoField;  ///< Also the one elevation of a junction.
  std::int32_t to_elevation = kNoField;
  std::int32_t subtype = kNoField;
};

/// A source's feature class, checked against what the definition asks of it.
struct SourceClass {
  ComPtr<IFeatureClass> features;
  ConnectivityFields fields;
};

/// Finds the class by the source's name, and gives the source the class's ID.
HRESULT BindSource(IFeatureDataset& home, ElevationModel elevation, NetworkSource& source, SourceClass* bound);

}  // namespace trellion
