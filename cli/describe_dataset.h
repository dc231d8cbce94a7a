#pragma once

#include <nlohmann/json_fwd.hpp>

#include "host/api/dataset.h"

namespace trellion {

/// Any dataset's name, type, path and coordinate system; what a workspace or feature dataset holds; a table's row
/// count, fields, indexes and extent.
HRESULT DescribeDataset(IDataset& dataset, nlohmann::ordered_json* description);

}  // namespace trellion
