#pragma once

#include "host/api/gp_values.h"
#include "platform/stream.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/dissolve.h"

namespace trellion {

/// Of the text up to its first zero.
std::int32_t ComputeStringHash(StringView text);

/// The hash of a value as the user would see it. One that has no text, such as a null, gives 0.
std::int32_t HashOfValue(const Variant& value);

/// Lets a network attribute tell texts apart: its value is the hash of the field that its expression names.
class NetworkStringHashEvaluator final : public Implements<Unknown, INetworkEvaluator2, INetworkEvaluatorEditing,
                                                           INetworkFieldEvaluator, IPersistStream, IGPDescribe> {
 public:
  static constexpr ClassIdentity kClass{u"NetworkStringHashEvaluator", clsid::kNetworkStringHashEvaluator};
  explicit NetworkStringHashEvaluator(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT get_Name(String* name) override { return Return(name, u"Vumo String Hash"); }
  HRESULT get_RequiredFieldNames(StringArray* names) override { return Return(names, StringArray{field_name_}); }

  HRESULT SupportsSource(const NetworkSource* source, const NetworkAttribute* attribute, bool* supported) override;
  HRESULT Initialize(INetworkDataset* network, const NetworkSource* source, const NetworkAttribute* attribute) override;
  HRESULT QueryValue(IRow* row, Variant* value) override;

  HRESULT get_DisplayName(String* name) override { return get_Name(name); }
  HRESULT get_CLSID(Guid* clsid) override { return GetCLSID(clsid); }
  HRESULT put_Data(IPropertySet* data) override;
  HRESULT get_Data(ComPtr<IPropertySet>* data) override;
  HRESULT get_DataHasEdits(bool* has_edits) override { return Return(has_edits, has_edits_); }
  HRESULT ValidateSource(IDatasetContainer* container, const NetworkSource* source, const NetworkAttribute* attribute,
                         bool* valid) override;
  HRESULT SupportsDefault(ElementType element, const NetworkAttribute* attribute, bool* supported) override;
  HRESULT ValidateDefault(ElementType element, const NetworkAttribute* attribute, bool* valid) override;

  HRESULT SetExpression(StringView expression, StringView pre_logic) override;
  HRESULT GetExpression(String* expression, String* pre_logic) override;

  /// It saves itself as the host's field evaluator, so that a network can be read again without this module.
  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, clsid::kNetworkFieldEvaluator); }
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;

  HRESULT Describe(StringView /*name*/, Variant* /*property*/) override { return E_NOTIMPL; }

 private:
  String expression_;
  String pre_logic_;
  String field_name_;
  std::int32_t field_index_ = kNoField;
  bool has_edits_ = false;
  bool initialised_ = false;
};

}  // namespace trellion
