#include "src/framework/service_source.h"

namespace trellion {

HRESULT OpenServiceSource(StringView portal_url, const RoutingServiceNames&, ServiceSource*, GPMessage* problem) {
  *problem = GPMessage::Error(message::kNoPortalAccess, {String(portal_url)});
  return Failure(E_NOTIMPL, u"This build cannot use routing services. Give the path of a network dataset.");
}

}  // namespace trellion
