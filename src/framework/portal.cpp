#include "src/framework/portal.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr StringView kHttp = u"http://";
constexpr StringView kHttps = u"https://";
constexpr StringView kAnalysisPrivilege = u"premium:user:networkanalysis";

}  // namespace

bool HasPortalAccess(StringView portal_url) {
  const auto access = Create<IServiceJobRequest>(clsid::kServiceJobRequest);
  return access && access->HasAccess(portal_url);
}

HRESULT GetActivePortalURL(String* url) {
  RETURN_IF_FAILED(Return(url, String()));
  const auto info = Create<IPortalInfo>(clsid::kServiceJobRequest);
  return info && HasPortalAccess(info->ActivePortalUrl()) ? Return(url, info->ActivePortalUrl()) : E_FAIL;
}

String NormalizePortalScheme(StringView url) {
  const auto info = Create<IPortalInfo>(clsid::kServiceJobRequest);
  const bool upgrades = StartsWithIgnoringCase(url, kHttp) && info && info->RequiresHttps(url);
  return upgrades ? Concat(kHttps, url.substr(kHttp.size())) : String(url);
}

HRESULT GetPortalSelf(StringView portal_url, JsonValue* self, String* token) {
  RETURN_IF_FAILED(Return(self, JsonValue()));
  if (!PathIsURL(portal_url)) return E_INVALIDARG;
  const String portal = NormalizePortalScheme(portal_url);
  if (!HasPortalAccess(portal)) {
    return Failure(E_ACCESSDENIED,
                   Format(u"You are not signed in to %s. Set TRELLION_PORTAL_URL and TRELLION_PORTAL_TOKEN.", portal));
  }
  const String secret = Create<IServiceJobRequest>(clsid::kServiceJobRequest)->Token(portal);
  const String url = Concat(portal, portal.ends_with(u'/') ? u"" : u"/", u"sharing/rest/portals/self");
  RETURN_IF_FAILED(GetFromService(url, secret, self));
  if (token) *token = secret;
  return S_OK;
}

bool UserHasPrivilege(const JsonValue& self, StringView privilege) {
  return std::ranges::any_of(self[u"user"][u"privileges"].Items(),
                             [&](const JsonValue& held) { return EqualsIgnoringCase(held.Text(), privilege); });
}

HRESULT AsDenial(HRESULT result) {
  return SUCCEEDED(result) || result == E_ABORT ? result : Failure(E_ACCESSDENIED, DescribeFailure(result));
}

HRESULT GetHelperServiceURL(StringView portal_url, StringView helper_service, StringView task, String* url,
                            String* token) {
  RETURN_IF_FAILED(Return(url, String()));
  if (portal_url.empty() || helper_service.empty()) return E_INVALIDARG;
  JsonValue self;
  String secret;
  RETURN_IF_FAILED(AsDenial(GetPortalSelf(portal_url, &self, &secret)));
  if (!UserHasPrivilege(self, kAnalysisPrivilege))
    return Failure(E_ACCESSDENIED, u"Your account on the portal may not run network analyses.");
  const JsonValue services = self[u"helperServices"];
  if (!services.IsObject()) return Failure(E_FAIL, u"The portal lists no services.");

  const String listed = services[helper_service][u"url"].Text();
  if (listed.empty()) return S_FALSE;
  if (StartsWithIgnoringCase(NormalizePortalScheme(portal_url), kHttps) && !StartsWithIgnoringCase(listed, kHttps))
    return Failure(E_ACCESSDENIED,
                   Format(u"The portal lists %s without https, which would expose your token.", helper_service));
  if (token) *token = secret;
  return Return(url, !task.empty() && listed.ends_with(u"/GPServer") ? Concat(listed, u"/", task) : listed);
}

HRESULT CreateRoutingServiceObject(RoutingService service, ComPtr<IRoutingService>* object) {
  if (!PathIsURL(service.portal_url) || !PathIsURL(service.url)) return E_INVALIDARG;
  RETURN_IF_FAILED(Return(object, MakeRecord<IRoutingService>(std::move(service))));
  return *object ? S_OK : E_UNEXPECTED;
}

HRESULT GetFromService(StringView url, StringView token, JsonValue* reply, const WebRequest& more) {
  ComPtr<IWebConnection> connection;
  RETURN_IF_FAILED(Create(clsid::kWebConnection, &connection));
  WebRequest request = WebRequest().Add(u"f", u"json").Add(u"token", token);
  for (const auto& [name, value] : more.parameters) request.Add(name, value);
  return connection->Send(url, RequestMode::Get, request, nullptr, reply);
}

}  // namespace trellion
