#pragma once

#include "host/api/gp_messages.h"
#include "host/api/network_definition.h"
#include "host/api/workspaces.h"
#include "src/resources/string_table.h"

namespace trellion::dissolve {

/// The field of an override junction that holds its level. It stays null, which joins every level.
inline constexpr StringView kOverrideElevationField = u"ELEV";

/// The network's one edge source. Adds an error when it has none, or several.
HRESULT FindEdgeSource(const NetworkDefinition& network, IGPMessages& messages, const NetworkSource** source);

/// The name, valid in `workspace`, of a dataset that goes with the edge source, such as "Streets_Override".
String CompanionName(const IWorkspace& workspace, const NetworkSource& edge_source, Text suffix);

}  // namespace trellion::dissolve
