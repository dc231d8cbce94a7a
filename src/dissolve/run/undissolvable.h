#pragma once

#include <vector>

#include "host/api/bitmap.h"
#include "src/dissolve/run/input_network.h"

namespace trellion::dissolve {

/// The object IDs of the system junctions at which a turn passes between two edges that might otherwise merge.
HRESULT FindUndissolvableJunctions(const InputNetwork& input, std::vector<ObjectId>* junctions);

/// Marks the object IDs of roundabouts, whose exits are counted by their edges.
HRESULT MarkUndissolvableEdges(const InputNetwork& input, LW::Bitmap* edges);

}  // namespace trellion::dissolve
