/*
 * Supplies a network attribute with the hash of one field's text. Initialize resolves the field
 * name to a column index, and QueryValue then reads that column from a row and hashes it. The
 * expression and pre-logic are exchanged either as a property set or as a stream, both headed by
 * the same version number.
 */
#include "src/dissolve/chains/string_hash_evaluator.h"

#include "src/containers/chained_hash_map.h"
#include "src/framework/variant_text.h"

namespace trellion {
namespace {

constexpr std::int16_t kVersion = 1;
constexpr StringView kVersionKey = u"Version";
constexpr StringView kExpressionKey = u"Expression";
constexpr StringView kPreLogicKey = u"PreLogic";

}  // namespace

std::int32_t ComputeStringHash(StringView text) {
  // A text of "Main", a zero and more characters hashes like "Main" alone. If there is no zero,
  // find gives npos and substr keeps the whole text.
  return static_cast<std::int32_t>(HashKey(text.substr(0, text.find(u'\0'))));
}

std::int32_t HashOfValue(const Variant& value) {
  if (value.IsText() || !value.HasValue()) return ComputeStringHash(value.Text());
  Variant text;
  // Other types, such as numbers, are hashed by their display text. A failed conversion gives 0
  // and reports no error.
  return SUCCEEDED(VariantToDisplayString(&text, value)) ? ComputeStringHash(text.Text()) : 0;
}

HRESULT NetworkStringHashEvaluator::SupportsSource(const NetworkSource* source, const NetworkAttribute* /*attribute*/,
                                                   bool* supported) {
  return source ? Return(supported, source->Element() != ElementType::Junction) : E_INVALIDARG;
}

HRESULT NetworkStringHashEvaluator::Initialize(INetworkDataset* network, const NetworkSource* source,
                                               const NetworkAttribute* attribute) {
  if (!network || !source || !attribute) return E_INVALIDARG;
  ComPtr<IFeatureClass> features;
  RETURN_IF_FAILED(network->OpenSource(source->name, &features));
  field_index_ = features->FindField(field_name_);
  // QueryValue relies on this flag before it uses the index, so a field that was not found must
  // leave it false.
  initialised_ = field_index_ != kNoField;
  return initialised_ ? S_OK : Failure(E_INVALIDARG, Concat(u"there is no field ", field_name_));
}

HRESULT NetworkStringHashEvaluator::QueryValue(IRow* row, Variant* value) {
  // The result is set to 0 before the checks, so the caller has a value even on S_FALSE, which
  // SUCCEEDED counts as success.
  RETURN_IF_FAILED(Return(value, 0));
  if (!initialised_) return S_FALSE;
  return row ? Return(value, HashOfValue(row->Value(field_index_))) : E_INVALIDARG;
}

HRESULT NetworkStringHashEvaluator::put_Data(IPropertySet* data) {
  if (!data || !data->Has(kVersionKey)) return E_INVALIDARG;
  if (data->GetProperty(kVersionKey) != kVersion) return E_UNEXPECTED;
  // Both keys are checked before anything is stored, so a rejected property set leaves the
  // evaluator as it was.
  if (!data->Has(kExpressionKey) || !data->Has(kPreLogicKey)) return E_INVALIDARG;
  SetExpression(data->GetProperty(kExpressionKey).Text(), data->GetProperty(kPreLogicKey).Text());
  // SetExpression has just raised this flag. Data handed in from outside does not count as an
  // edit, so the flag must be cleared after that call, not before.
  has_edits_ = false;
  return S_OK;
}

HRESULT NetworkStringHashEvaluator::get_Data(ComPtr<IPropertySet>* data) {
  const ComPtr<IPropertySet> properties = MakePropertySet();
  properties->SetProperty(kVersionKey, kVersion);
  properties->SetProperty(kExpressionKey, expression_);
  properties->SetProperty(kPreLogicKey, pre_logic_);
  return Return(data, properties);
}

HRESULT NetworkStringHashEvaluator::ValidateSource(IDatasetContainer* container, const NetworkSource* source,
                                                   const NetworkAttribute* attribute, bool* valid) {
  RETURN_IF_FAILED(Return(valid, false));
  bool supported = false;
  RETURN_IF_FAILED(SupportsSource(source, attribute, &supported));
  // A null source has already failed in SupportsSource, so its name can be read below.
  if (!container || !attribute || !supported || expression_.empty()) return E_INVALIDARG;

  ComPtr<ITable> features;
  RETURN_IF_FAILED(container->OpenTable(source->name, &features));
  return features->FindField(field_name_) == kNoField ? E_UNEXPECTED : Return(valid, true);
}

HRESULT NetworkStringHashEvaluator::SupportsDefault(ElementType /*element*/, const NetworkAttribute* /*attribute*/,
                                                    bool* supported) {
  // The value comes from a row's field, so there is nothing to offer as a default for elements in
  // general. ValidateDefault accordingly fails for any input.
  return Return(supported, false);
}

HRESULT NetworkStringHashEvaluator::ValidateDefault(ElementType /*element*/, const NetworkAttribute* attribute,
                                                    bool* valid) {
  RETURN_IF_FAILED(Return(valid, false));
  return attribute ? E_UNEXPECTED : E_INVALIDARG;
}

HRESULT NetworkStringHashEvaluator::SetExpression(StringView expression, StringView pre_logic) {
  // The whole expression is taken as the field name, without any parsing.
  field_name_ = expression_ = expression;
  pre_logic_ = pre_logic;
  has_edits_ = true;
  return S_OK;
}

HRESULT NetworkStringHashEvaluator::GetExpression(String* expression, String* pre_logic) {
  RETURN_IF_FAILED(Return(expression, expression_));
  return Return(pre_logic, pre_logic_);
}

HRESULT NetworkStringHashEvaluator::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::int16_t version = 0;
  RETURN_IF_FAILED(ReadValues(*stream, &version));
  // A version above kVersion is refused before its contents are read. Version 1 or lower is read
  // in the present layout.
  return version > kVersion ? E_FAIL : ReadValues(*stream, &expression_, &pre_logic_);
}

HRESULT NetworkStringHashEvaluator::Save(IStream* stream, bool /*clear_dirty*/) {
  // Load reads these values back in this same order, so the two must change together.
  return stream ? WriteValues(*stream, kVersion, expression_, pre_logic_) : E_POINTER;
}

}  // namespace trellion
