#pragma once

#include <cstdint>

#include "host/api/traversal.h"
#include "host/api/workspaces.h"

// Copies of traversed elements, which name their sources instead of numbering them.
namespace trellion {

/// The fields of a copy, under names that `workspace`, which may be null, accepts. Each has its own name as its alias.
FieldDefs BuildCopyFields(const FieldDefs& traversed, const IWorkspace* workspace);

/// Appends the rows of `elements` to a table that has those fields. Shapes are projected as need be.
HRESULT CopyTraversedRows(const ITraversalResult& result, ITable& elements, ITable& target, ITrackCancel* cancel,
                          std::int32_t* count);

}  // namespace trellion
