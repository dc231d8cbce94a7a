#pragma once

#include <optional>

#include "trellion/network_dataset_utilities.h"

namespace trellion {

/// Nothing unless the fields are those of a turn table: in any of its layouts, or only in the older one.
std::optional<TurnTableColumns> FindTurnTableColumns(const FieldDefs& fields, bool general_layout);

/// `messages` may be null.
TurnAttributeFields ChooseTurnAttributeFields(const FieldDefs& fields, IGPMessages* messages);

}  // namespace trellion
