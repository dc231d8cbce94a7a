#pragma once

#include "host/api/analysis_layer.h"
#include "host/api/web.h"

// Finding the services that a portal lists. Failures leave a text for the user, and write no message.
namespace trellion {

/// Whether the user has signed in to that portal. Makes no request.
bool HasPortalAccess(StringView portal_url);

/// E_FAIL when the user has signed in to none.
HRESULT GetActivePortalURL(String* url);

/// Turns "http://" into "https://" for a portal that is to be reached so, and never the other way round.
String NormalizePortalScheme(StringView url);

/// What the portal says of itself and of the user. `token` may be null.
HRESULT GetPortalSelf(StringView portal_url, JsonValue* self, String* token = nullptr);

bool UserHasPrivilege(const JsonValue& self, StringView privilege);

/// Turns a failure into E_ACCESSDENIED with the same text. A cancel stays one.
HRESULT AsDenial(HRESULT result);

/// The address of a helper service or, when one is named, of its task. S_FALSE when the portal does not list it.
HRESULT GetHelperServiceURL(StringView portal_url, StringView helper_service, StringView task, String* url,
                            String* token = nullptr);

HRESULT CreateRoutingServiceObject(RoutingService service, ComPtr<IRoutingService>* object);

/// A GET with "f" and "token", followed by the parameters of `more`.
HRESULT GetFromService(StringView url, StringView token, JsonValue* reply, const WebRequest& more = {});

}  // namespace trellion
