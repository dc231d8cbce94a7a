#pragma once

#include "host/api/gp_messages.h"
#include "src/framework/row_copy.h"
#include "src/solve/service/service_layer.h"

namespace trellion {

/// How an output of a job goes into a class of the layer. Fields without a namesake there are passed over.
struct OutputClass {
  StringView name;
  FieldRenameMap renames = {};  ///< From the service's names to the layer's.
  /// Holds the object IDs of the rows to be updated. Without one, the records replace all rows.
  StringView match_field = {};
  ObjectIdMap* new_ids = nullptr;  ///< Receives the IDs that the records got.
};

/// A value that its field refuses is left out, with one warning for each such field.
HRESULT WriteOutputClass(ITable& records, const OutputClass& output, const ServiceLayer& layer, IGPMessages& messages);

}  // namespace trellion
