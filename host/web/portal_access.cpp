#include "host/web/portal_access.h"

#include "host/web/http.h"
#include "platform/files.h"

namespace trellion {
namespace {

String SignedInToken() { return EnvironmentVariable("TRELLION_PORTAL_TOKEN"); }

/// The host, port and path. Empty unless the scheme is http or https.
StringView PlaceOf(StringView url) {
  for (const StringView scheme : {u"http://", u"https://"}) {
    if (!StartsWithIgnoringCase(url, scheme)) continue;
    return url.substr(scheme.size(), url.size() - scheme.size() - (url.ends_with(u'/') ? 1 : 0));
  }
  return {};
}

}  // namespace

bool ServiceJobRequest::HasAccess(StringView portal_url) const {
  return !PlaceOf(portal_url).empty() && EqualsIgnoringCase(PlaceOf(portal_url), PlaceOf(ActivePortalUrl()));
}

String ServiceJobRequest::Token(StringView portal_url) const {
  return HasAccess(portal_url) ? SignedInToken() : String();
}

String ServiceJobRequest::WithoutToken(StringView text) const {
  const String token = SignedInToken();
  return token.empty() ? String(text)
                       : ReplaceAll(ReplaceAll(text, token, u"***"), FromUtf8(PercentEncode(token)), u"***");
}

String ServiceJobRequest::ActivePortalUrl() const { return EnvironmentVariable("TRELLION_PORTAL_URL"); }

bool ServiceJobRequest::RequiresHttps(StringView portal_url) const {
  return HasAccess(portal_url) && StartsWithIgnoringCase(ActivePortalUrl(), u"https:");
}

}  // namespace trellion
