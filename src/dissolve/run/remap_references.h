#pragma once

#include "src/dissolve/run/output_schema.h"

namespace trellion::dissolve {

/// Fills the turn classes and the tables of stretches, pointing each row at the dissolved edges that the change log
/// gives for those that it named.
HRESULT CopyTurnsSignpostsTraffic(const OutputSchema& schema, ObjectId highest_input_edge);

}  // namespace trellion::dissolve
