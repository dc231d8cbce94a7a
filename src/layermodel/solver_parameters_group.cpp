/*
 * Gives access to the attribute parameters of a solver by group, attribute and parameter name.
 * BuildPropertyGroups, run while the helper is bound, records the type and usage of each parameter
 * that the solver has a value for. The other methods look up that record to check the names and to
 * learn how to treat a value, while the value itself is read from and written to the solver's
 * settings. Restriction usages are stored as numbers but shown as keywords where one fits.
 */
#include "src/layermodel/solver_properties_helper.h"

namespace trellion {
namespace {

// Dates and booleans are left out on purpose: a usage keyword stands for a factor, which makes
// sense for these four types.
bool IsPlainNumber(VARTYPE type) { return type == VT_I2 || type == VT_I4 || type == VT_R4 || type == VT_R8; }

// Leaves the output untouched when nothing was found, so callers must have set it to null before.
HRESULT ReturnNames(StringArray found, ComPtr<IStringArray>* names) {
  return found.empty() ? S_FALSE : Return(names, MakeStringArray(std::move(found)));
}

}  // namespace

// Appends to parameters_, so the list has to be cleared before a second run, as Initialize does.
void TQSolverPropertiesHelper::BuildPropertyGroups() {
  const ComPtr<IDENetworkDataset> network = context_ ? context_->NetworkElement() : nullptr;
  for (const auto& [attribute, name, value] : solver_->Settings().attribute_parameters) {
    // Without a network, or when the network does not declare the parameter, the record falls back
    // to general usage and to the type of the present value.
    const NetworkAttribute* owner = network ? network->Definition().FindAttribute(attribute) : nullptr;
    const AttributeParameter* declared = owner ? owner->FindParameter(name) : nullptr;
    // The declaration is copied, so the record does not depend on the network element after this.
    parameters_.push_back(
        {attribute, declared ? *declared : AttributeParameter{name, ParameterUsage::General, value.Type(), value}});
  }
}

// The result points into parameters_ and is good until the helper is bound again. Names are
// compared without regard to case.
const AttributeParameter* TQSolverPropertiesHelper::GetParameterRecord(StringView group, StringView attribute,
                                                                       StringView parameter) const {
  if (!EqualsIgnoringCase(group, kParametersGroup)) return nullptr;
  for (const ParameterRecord& record : parameters_) {
    if (EqualsIgnoringCase(record.attribute, attribute) && EqualsIgnoringCase(record.parameter.name, parameter))
      return &record.parameter;
  }
  return nullptr;
}

HRESULT TQSolverPropertiesHelper::GetAttributeNames(StringView group, ComPtr<IStringArray>* names) {
  RETURN_IF_FAILED(Return(names, nullptr));
  if (!EqualsIgnoringCase(group, kParametersGroup)) return S_FALSE;
  StringArray found;
  for (const ParameterRecord& record : parameters_) {
    // An attribute with three parameters has three records but is listed once, in the spelling of
    // the first.
    if (!ContainsIgnoringCase(found, record.attribute)) found.push_back(record.attribute);
  }
  return ReturnNames(std::move(found), names);
}

HRESULT TQSolverPropertiesHelper::GetParameterNames(StringView group, StringView attribute,
                                                    ComPtr<IStringArray>* names) {
  RETURN_IF_FAILED(Return(names, nullptr));
  // An empty attribute is an error whatever the group, whereas an unknown group or an attribute
  // without records gives S_FALSE.
  if (attribute.empty()) return E_INVALIDARG;
  if (!EqualsIgnoringCase(group, kParametersGroup)) return S_FALSE;
  StringArray found;
  for (const ParameterRecord& record : parameters_) {
    if (EqualsIgnoringCase(record.attribute, attribute)) found.push_back(record.parameter.name);
  }
  return ReturnNames(std::move(found), names);
}

HRESULT TQSolverPropertiesHelper::GetParameterType(StringView group, StringView attribute, StringView parameter,
                                                   VARTYPE* type) {
  RETURN_IF_FAILED(Return(type, VT_NULL));
  const AttributeParameter* record = GetParameterRecord(group, attribute, parameter);
  return record ? Return(type, record->type) : E_INVALIDARG;
}

HRESULT TQSolverPropertiesHelper::GetParameterAllowedValues(StringView group, StringView attribute,
                                                            StringView parameter, ComPtr<IStringArray>* keywords) {
  RETURN_IF_FAILED(Return(keywords, nullptr));
  const AttributeParameter* record = GetParameterRecord(group, attribute, parameter);
  if (!record) return E_INVALIDARG;
  const bool has_keywords = record->usage == ParameterUsage::Restriction;
  // A known parameter without keywords gives an empty array, which sets it apart from an unknown
  // one, for which the call fails and the array stays null.
  return Return(keywords, MakeStringArray(has_keywords ? kRestrictionUsageKeywords.Texts() : StringArray()));
}

HRESULT TQSolverPropertiesHelper::SetParameterValue(StringView group, StringView attribute, StringView parameter,
                                                    const Variant& value) {
  const AttributeParameter* record = GetParameterRecord(group, attribute, parameter);
  // The record dates from binding while the settings are live, so both must still have the
  // parameter.
  AttributeParameterValue* setting =
      record ? solver_->Settings().FindAttributeParameter(attribute, parameter) : nullptr;
  if (!setting) return E_INVALIDARG;
  // Comes before the type check, so a parameter of type VT_UNKNOWN can be cleared although it
  // cannot be given a value.
  if (!value.HasValue()) return Return(&setting->value, Variant::Null());
  if (record->type == VT_UNKNOWN) return S_FALSE;

  const bool has_keywords = record->usage == ParameterUsage::Restriction && IsPlainNumber(record->type);
  const std::optional<double> factor = has_keywords ? kRestrictionUsageKeywords.Find(value.Text()) : std::nullopt;
  // A keyword is stored as its factor. Anything else, a plain number included, is stored as it was
  // given.
  return Return(&setting->value, factor ? *factor : value);
}

HRESULT TQSolverPropertiesHelper::GetParameterValue(StringView group, StringView attribute, StringView parameter,
                                                    Variant* value) {
  RETURN_IF_FAILED(Return(value, Variant::Null()));
  const AttributeParameter* record = GetParameterRecord(group, attribute, parameter);
  if (!record) return E_INVALIDARG;
  // When the setting has gone since binding, the value stays null and the call still succeeds.
  if (const auto* setting = solver_->Settings().FindAttributeParameter(attribute, parameter)) *value = setting->value;
  // Tests the type of the present value and not the declared one, so a null or a text goes out
  // unchanged and the conversion to a double below has a number to work on.
  if (record->usage != ParameterUsage::Restriction || !IsPlainNumber(value->Type())) return S_OK;
  const StringView keyword = kRestrictionUsageKeywords.TextOf(*value->ToDouble());
  // A factor that matches no keyword is returned as the number it is.
  return keyword.empty() ? S_OK : Return(value, keyword);
}

}  // namespace trellion
