#pragma once

#include "host/api/web.h"
#include "platform/object.h"

namespace trellion {

/// The user is signed in to the portal that TRELLION_PORTAL_URL names, with TRELLION_PORTAL_TOKEN.
class ServiceJobRequest final : public ComObject<IServiceJobRequest, IPortalInfo> {
 public:
  bool HasAccess(StringView portal_url) const override;
  String Token(StringView portal_url) const override;
  String WithoutToken(StringView text) const override;

  String ActivePortalUrl() const override;
  bool RequiresHttps(StringView portal_url) const override;
};

}  // namespace trellion
