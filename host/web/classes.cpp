/*
 * Ties the class ids of the web objects to the C++ classes behind them, so another such class
 * needs its own line in RegisterWebClasses.
 */
#include "host/web/classes.h"

#include "host/web/gp_server.h"
#include "host/web/json_object.h"
#include "host/web/portal_access.h"
#include "host/web/web_connection.h"
#include "platform/activation.h"

namespace trellion {

void RegisterWebClasses() {
  RegisterHostClass<JSONObject>(clsid::kJSONObject);
  RegisterHostClass<WebConnection>(clsid::kWebConnection);
  RegisterHostClass<ServiceJobRequest>(clsid::kServiceJobRequest);
  RegisterHostClass<GPServer>(clsid::kGPServer);
}

}  // namespace trellion
