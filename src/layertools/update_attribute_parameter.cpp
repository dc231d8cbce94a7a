#include "src/layertools/update_attribute_parameter.h"

#include <algorithm>
#include <utility>

#include "platform/clone.h"
#include "src/framework/attribute_parameter_table.h"
#include "src/framework/attribute_parameter_text.h"
#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"
#include "trellion/layer_value.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

enum Parameter { kLayer, kAttribute, kName, kValue, kOutput };

constexpr ParameterRow kParameters[] = {
    CreateInNetworkAnalysisLayerParameter(),
    Required(u"parameterized_attribute", text::kAttribute, Type::String),
    Required(u"attribute_parameter_name", text::kParameter, Type::String),
    Optional(u"attribute_parameter_value", text::kParameterValue, Type::String),
    CreateDerivedLayerParameter(),
};

constexpr std::pair<VARTYPE, Text> kTypeNames[] = {
    {VT_EMPTY, text::kEmptyType},    {VT_NULL, text::kNullType},   {VT_I2, text::kShortType},
    {VT_I4, text::kIntegerType},     {VT_R4, text::kFloatType},    {VT_R8, text::kDoubleType},
    {VT_DATE, text::kDateType},      {VT_BSTR, text::kStringType}, {VT_BOOL, text::kBooleanType},
    {VT_UNKNOWN, text::kObjectType},
};

String TypeName(VARTYPE type) {
  String name;
  for (const auto& [item_type, item_name] : kTypeNames) {
    if (item_type == (type & ~VT_ARRAY)) name = LoadText(item_name);
  }
  return type & VT_ARRAY ? Format(text::kArrayType, name) : name;
}

GPMessage WrongType(const GPParameters& parameters, const AttributeParameter& declared) {
  return GPMessage::Error(message::kValueNotOfType, {parameters[kValue].Text(), TypeName(declared.type)});
}

GPMessage NoSuchParameter(const GPParameters& parameters) {
  return GPMessage::Error(message::kNoSuchAttributeParameter,
                          {parameters[kAttribute].Text(), parameters[kName].Text()});
}

/// Those whose values are no objects, and so can be typed.
StringArray GetAttributeParameterNames(const NetworkAttribute* attribute) {
  StringArray names;
  if (!attribute) return names;
  for (const AttributeParameter& parameter : attribute->parameters) {
    if (parameter.type != VT_UNKNOWN) names.push_back(parameter.name);
  }
  return names;
}

bool IsParameterizedAttribute(const NetworkAttribute& attribute) {
  return !GetAttributeParameterNames(&attribute).empty();
}

StringArray GetParameterizedAttributes(const NetworkDefinition& network) {
  StringArray names;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (IsParameterizedAttribute(attribute)) names.push_back(attribute.name);
  }
  SortNames(names);
  return names;
}

/// Returns whether the parameter had no value and took the first name. A name that is not offered gives way only
/// while the user is editing: in the final check it must stay and be refused, or another parameter would be changed.
bool OfferNames(GPParameter& parameter, StringArray names, bool update_values) {
  const bool takes_first = parameter.IsEmpty() && !names.empty();
  if (takes_first) parameter.SetText(names.front());
  parameter.domain.keywords = std::move(names);
  if (update_values) parameter.UpdateValue();
  return takes_first;
}

const AttributeParameter* ChosenParameter(const GPParameters& parameters, const NetworkDefinition& network) {
  return FindNetworkAttributeParameter(network, parameters[kAttribute].Text(), parameters[kName].Text());
}

/// The entry for the chosen parameter; null when there is none.
AttributeParameterValue* ChosenEntry(const GPParameters& parameters, std::vector<AttributeParameterValue>& values) {
  const auto found = std::ranges::find_if(values, [&](const AttributeParameterValue& entry) {
    return parameters[kAttribute].Is(entry.attribute) && parameters[kName].Is(entry.parameter);
  });
  return found == values.end() ? nullptr : &*found;
}

/// What the layer holds for the chosen parameter. E_FAIL when it holds nothing.
HRESULT GetAttributeParameterValue(const GPParameters& parameters, IGPTQLayer2& layer, Variant* value) {
  ComPtr<IAttributeParameterValues> values;
  RETURN_IF_FAILED(As<IGPTQLayerImpl>(&layer)->get_AttributeParameterValues(&values));
  const AttributeParameterValue* entry = ChosenEntry(parameters, values->Value());
  return entry ? Return(value, entry->value) : E_FAIL;
}

/// Offers the attributes, parameters and values, and shows the current value of a parameter that was just chosen.
void UpdateChoices(GPParameters& parameters, IGPTQLayer2& layer, const NetworkDefinition& network, bool update_values) {
  OfferNames(parameters[kAttribute], GetParameterizedAttributes(network), update_values);
  const NetworkAttribute* attribute = network.FindAttribute(parameters[kAttribute].Text());
  const bool took_first = OfferNames(parameters[kName], GetAttributeParameterNames(attribute), update_values);
  const bool name_altered = parameters[kName].TakeAltered();
  const bool attribute_altered = parameters[kAttribute].TakeAltered();

  const AttributeParameter* declared = ChosenParameter(parameters, network);
  const bool is_usage = declared && declared->usage == ParameterUsage::Restriction;
  parameters[kValue].domain.keywords = is_usage ? kRestrictionUsageKeywords.Texts() : StringArray();

  const bool just_chosen =
      update_values ? took_first || name_altered || attribute_altered : took_first && parameters[kValue].IsEmpty();
  if (Variant current; just_chosen && declared && SUCCEEDED(GetAttributeParameterValue(parameters, layer, &current)))
    parameters[kValue].SetText(ParameterValueText(*declared, current));
}

}  // namespace

GPTQUpdateAnalysisLayerAttributeParameter::GPTQUpdateAnalysisLayerAttributeParameter(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"UpdateAnalysisLayerAttributeParameter", Packed<kParameters>) {}

HRESULT GPTQUpdateAnalysisLayerAttributeParameter::Validate(GPParameters& parameters, bool update_values,
                                                            IGPEnvironmentManager& environment, IGPMessages& messages) {
  ComPtr<IGPTQLayer2> layer;
  ComPtr<IDENetworkDataset> network;
  if (FAILED(Utilities()->GetTQLayerFromValue(parameters[kLayer].value.Get(), &layer)) ||
      FAILED(layer->get_NetworkDataset(&network)) || !network) {
    for (const Parameter choice : {kAttribute, kName, kValue}) parameters[choice].domain.keywords.clear();
    messages.SetBadParameter(kLayer, message::kNotAnAnalysisLayer);
    if (parameters[kLayer].IsEmpty()) InternalValidate(parameters, update_values, environment, messages);
    return S_OK;
  }
  RETURN_IF_FAILED(ReportError(DeepCopy(As<IGPValue>(layer), &parameters[kOutput].value), messages));
  UpdateChoices(parameters, *layer, network->Definition(), update_values);

  const AttributeParameter* declared = ChosenParameter(parameters, network->Definition());
  if (!declared) {
    InternalValidate(parameters, update_values, environment, messages);
    // An attribute or a name that is refused on its own is the one error; the value is not blamed as well.
    const bool refused = messages.Message(kAttribute).IsError() || messages.Message(kName).IsError();
    if (!update_values && !parameters[kAttribute].IsEmpty() && !refused)
      messages.Replace(kValue, NoSuchParameter(parameters));
    return S_OK;
  }

  const bool is_usage = declared->usage == ParameterUsage::Restriction;
  const std::optional<Variant> value = ParseParameterValue(*declared, parameters[kValue].Text());
  if (!value) {
    messages.Replace(kValue, WrongType(parameters, *declared));
    return is_usage ? S_OK : ReportError(E_FAIL, messages);
  }
  parameters[kValue].SetText(ParameterValueText(*declared, *value));
  // Any factor will do for a restriction, although only the named ones are offered.
  if (!is_usage || value->Type() != VT_R8) InternalValidate(parameters, update_values, environment, messages);
  return S_OK;
}

HRESULT GPTQUpdateAnalysisLayerAttributeParameter::Execute(GPParameters& parameters, ITrackCancel*,
                                                           IGPEnvironmentManager&, IGPMessages& messages) {
  ComPtr<IAnalysisContext> analysis;
  if (const HRESULT found = Utilities()->GetAnalysisFromValue(parameters[kLayer].value.Get(), &analysis); FAILED(found))
    return Fail(found, messages, message::kNotAnAnalysisLayer);
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(ReportError(analysis->OpenContext(&context), messages));
  const ComPtr<INetworkSolver> solver = context->Solver();

  // The values are the travel mode's. A layer that was made without one gets one from its settings.
  TravelMode mode = solver->Settings().CurrentTravelMode();
  AttributeParameterValue* entry = ChosenEntry(parameters, mode.parameter_values);
  const AttributeParameter* declared = ChosenParameter(parameters, context->NetworkElement()->Definition());
  const auto refuse = [&](GPMessage problem) {
    messages.Add(std::move(problem));
    return E_FAIL;
  };
  if (!entry || !declared) return refuse(NoSuchParameter(parameters));
  const std::optional<Variant> value = ParseParameterValue(*declared, parameters[kValue].Text());
  if (!value) return refuse(WrongType(parameters, *declared));

  entry->value = *value;
  RETURN_IF_FAILED(ReportError(solver->ApplyTravelMode(context.Get(), mode), messages));
  context->DiscardResult();
  return ReportError(As<IMapLayer>(analysis)->MakeValue(&parameters[kOutput].value), messages);
}

}  // namespace trellion
