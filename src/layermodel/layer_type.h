/*
 * Declares the data type for analysis layer values, which checks other types and values and names
 * a substitute for documents that cannot store it.
 */
#pragma once

#include "host/api/value_bases.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/layer_value.h"

namespace trellion {

class GPTQLayerType final : public Implements<Unknown, GPDataType, IGPTQLayerType, IDocumentVersionSupport> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQLayerType", clsid::kGPTQLayerType};
  explicit GPTQLayerType(IUnknown* outer = nullptr);

  GPMessage ValidateDataType(IGPDataType& other) const override;
  GPMessage ValidateValue(IGPValue& value, const GPDomain* domain) const override;

  HRESULT SupportsDocumentVersion(std::int32_t version, bool* supported) override {
    // Unlike in GPTQLayer, the solver plays no part here: version 1 is enough, and 0 is not.
    return Return(supported, version >= 1);
  }
  /// Older documents hold a layer's name as a text.
  HRESULT ConvertForDocumentVersion(std::int32_t version, ComPtr<IUnknown>* replacement) override;
};

}  // namespace trellion
