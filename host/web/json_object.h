#pragma once

#include "host/api/json.h"
#include "platform/object.h"

namespace trellion {

class JSONObject final : public ComObject<IJSONObjectRead> {
 public:
  HRESULT Parse(StringView text, ComPtr<IPropertySet>* members) override;
  String ToText(IPropertySet* members) override;
};

}  // namespace trellion
