#pragma once

#include "host/api/network_definition.h"

namespace trellion {

/// How a portal lists the routing service for one kind of analysis.
struct RoutingServiceNames {
  StringView helper_service;
  StringView task;
};

/// Keeps the services network dataset that a tool opened last, since fetching one costs several requests.
class ServiceSource {
 public:
  /// `failed_url`, which may be null, receives the address that did not answer.
  HRESULT OpenServicesNetworkDataset(StringView portal_url, const RoutingServiceNames& names,
                                     ComPtr<IDENetworkDataset>* network, String* failed_url = nullptr);
  void Drop() { network_.Reset(); }

 private:
  ComPtr<IDENetworkDataset> network_;
  String portal_url_;
};

}  // namespace trellion
