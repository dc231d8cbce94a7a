#pragma once

#include "host/api/json.h"
#include "host/api/network_definition.h"

// A service description holds the travel modes, the network attributes and the limits of one task of a routing service.
namespace trellion {

/// `last_url` follows the requests, and so names the one that failed.
HRESULT FetchServiceDescription(StringView portal_url, StringView service_name, StringView tool_name, String* last_url,
                                JsonValue* description);

/// Adds the travel modes and the attributes. One that cannot be understood is passed over.
HRESULT ReadServiceDescription(const JsonValue& description, NetworkDefinition* network);

}  // namespace trellion
