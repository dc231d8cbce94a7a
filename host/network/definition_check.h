#pragma once

#include "host/api/network_definition.h"
#include "platform/text.h"

namespace trellion {

/// Whether a definition makes sense by itself: its names are sound and distinct, and each one that it refers to is
/// there and of the right kind. Fails with E_INVALIDARG and a text about the first thing wrong.
HRESULT CheckDefinition(StringView network_name, const NetworkDefinition& definition);

}  // namespace trellion
