/*
 * Gives back the network held from an earlier call when the portal address matches apart from
 * letter case, and otherwise fetches, loads and holds a new one.
 */
#include "src/framework/service_source.h"

#include "platform/activation.h"
#include "trellion/class_ids.h"
#include "trellion/services_network.h"

namespace trellion {

HRESULT ServiceSource::OpenServicesNetworkDataset(StringView portal_url, const RoutingServiceNames& names,
                                                  ComPtr<IDENetworkDataset>* network, String* failed_url) {
  RETURN_IF_FAILED(Return(network, nullptr));
  if (network_ && EqualsIgnoringCase(portal_url, portal_url_)) return Return(network, network_);
  // Dropped before the fetch, so that a failure leaves nothing held under the old address and the
  // next call fetches again.
  Drop();

  ComPtr<IDEServicesNetworkDataset> element;
  JsonValue description;
  RETURN_IF_FAILED(Create(clsid::kDEServicesNetworkDataset, &element));
  RETURN_IF_FAILED(element->FetchServiceInfo(portal_url, names.helper_service, names.task, failed_url, &description));
  RETURN_IF_FAILED(element->LoadServiceInfo(description));
  RETURN_IF_FAILED(Query(element, &network_));
  portal_url_ = portal_url;
  return Return(network, network_);
}

}  // namespace trellion
