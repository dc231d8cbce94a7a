#pragma once

#include "cli/command.h"

namespace trellion::cli {

/// What `trellion properties` is asked to do.
struct PropertiesRequest {
  String subject;           ///< A layer, or for field mappings a sub-layer such as Route/Stops.
  StringArray assignments;  ///< KEY=VALUE, written in this order.
  bool directions = false;  ///< The settings of the layer's directions in place of its solver's.
  String input_table;       ///< Lists the field mappings of the sub-layer for this table.
  bool location_fields = false;
};

/// Shows a layer's settings by key, writes some, or shows how a table's fields map to a sub-layer's. Returns the exit
/// status.
int ShowOrChangeProperties(const CommandContext& context, const PropertiesRequest& request);

}  // namespace trellion::cli
