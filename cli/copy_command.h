#pragma once

#include <cstdint>

#include "host/api/tables.h"
#include "platform/cancel.h"

namespace trellion {

struct CopyOptions {
  /// Adds the rows to a target that exists, matching fields by name.
  bool append = false;
  bool overwrite = false;
  /// What a new target is projected to, unless it lies in a feature dataset that has a reference.
  ComPtr<ISpatialReference> reference = {};
  ITrackCancel* cancel = nullptr;
};

struct CopyReport {
  std::int32_t rows = 0;
  String target;
  StringArray warnings;
};

/// Copies the selected rows to a catalog path or a file, all of them or none. Makes the target's geodatabase and
/// feature dataset when they are missing; a geodatabase or folder that it makes appears only once the copy has
/// succeeded. E_ABORT when cancelled.
HRESULT CopyTable(ITable& source, const QueryFilter& filter, StringView target, const CopyOptions& options,
                  CopyReport* report);

}  // namespace trellion
