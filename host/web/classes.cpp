#include "host/web/classes.h"

#include "host/web/json_object.h"
#include "platform/activation.h"

namespace trellion {

void RegisterWebClasses() { RegisterHostClass<JSONObject>(clsid::kJSONObject); }

}  // namespace trellion
