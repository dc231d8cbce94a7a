#pragma once

#include "host/api/gp_messages.h"
#include "host/api/network_definition.h"

namespace trellion {

/// How a portal lists the routing service for one kind of analysis.
struct RoutingServiceNames {
  StringView helper_service;
  StringView task;
};

/// What stands in for a local network when a routing service does the solving.
struct ServiceSource {
  ComPtr<IDENetworkDataset> network;
  ComPtr<IUnknown> connection;
};

/// Finds the routing service of a portal. After a failure, `problem` is what to tell the user.
HRESULT OpenServiceSource(StringView portal_url, const RoutingServiceNames& names, ServiceSource* source,
                          GPMessage* problem);

}  // namespace trellion
