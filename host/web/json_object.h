#pragma once

#include "host/api/json.h"
#include "platform/object.h"

namespace trellion {

class JSONObject final : public ComObject<IJSONObjectRead> {
 public:
  HRESULT Parse(StringView text, ComPtr<IPropertySet>* members) override;
  String ToText(IPropertySet* members) override;
  HRESULT ParseValue(StringView text, ComPtr<IJSONValue>* value) override;
  HRESULT WriteRecordSet(ITable& records, String* json) override;
};

}  // namespace trellion
