/*
 * Describes the data type of analysis layer values: which types and values it accepts, and which
 * type stands in for it in documents that cannot hold it.
 */
#include "src/layermodel/layer_type.h"

#include "host/api/gp_parameters.h"
#include "src/resources/layermodel_texts.h"

namespace trellion {

GPTQLayerType::GPTQLayerType(IUnknown* outer) : Implements(outer, kClass) {
  SetTraits(
      {u"GPTQLayer", LoadText(text::kTrellionLayer), clsid::kGPTQLayerType, clsid::kGPTQLayer, {IGPTQLayer::kIid}});
}

GPMessage GPTQLayerType::ValidateDataType(IGPDataType& other) const {
  return MakeDataTypeErrorMessage(As<IGPTQLayerType>(&other) || As<IGPLayerReferenceType>(&other), other);
}

GPMessage GPTQLayerType::ValidateValue(IGPValue& value, const GPDomain* domain) const {
  const auto reference = As<IGPLayerReference>(&value);
  // A reference may still be without a layer, but the layer it has must be an analysis layer. A
  // value that is no reference must be one itself.
  const bool valid =
      reference ? !reference->Layer() || As<IGPTQLayer>(reference->Layer()) : As<IGPTQLayer>(&value) != nullptr;
  // The domain is asked only about a value of the right kind.
  return valid && domain ? domain->MemberOf(value) : MakeValueErrorMessage(valid, value);
}

HRESULT GPTQLayerType::ConvertForDocumentVersion(std::int32_t, ComPtr<IUnknown>* replacement) {
  return Return(replacement, Create<IUnknown>(clsid::kGPStringType));
}

}  // namespace trellion
