/*
 * Reads and writes the directions settings of an analysis by key, driven by one table of
 * properties. Initialize opens the analysis's context and takes its directions agent; the other
 * methods need that agent and fail without it. A read goes from the key to the table entry to the
 * agent. A write also passes the checks in Write, after which the solver updates the context and
 * the change is reported.
 */
#include "src/layermodel/directions_properties_helper.h"

#include <algorithm>

#include "host/api/analysis_layer.h"
#include "src/framework/directions_settings.h"
#include "src/framework/network_attributes.h"

namespace trellion {
namespace {

using Agent = IDirectionsAgent;

// One row of the table. A row with neither writer is read-only, and `write_value` takes precedence
// over `write_text`. Members left null switch off the matching feature.
struct DirectionsProperty {
  StringView key;
  Variant (*read)(Agent& agent);
  /// For a property that takes texts, which are never empty, and ignores all else.
  HRESULT (*write_text)(Agent& agent, const String& text) = nullptr;
  // The texts that GetAllowedValues lists; where this is null, that method answers S_FALSE.
  StringArray (*keywords)(Agent& agent) = nullptr;
  HRESULT (*write_value)(Agent& agent, const Variant& value) = nullptr;
  /// For a property that names one of the network's attributes: those that it may name.
  StringArray (*offered)(const NetworkDefinition& network) = nullptr;
};

template <class T>
HRESULT WriteKeyword(const Keywords<T>& keywords, const String& text, T& setting) {
  // A text that is not among the keywords gives E_FAIL and leaves the setting as it was.
  const std::optional<T> value = keywords.Find(text);
  return value ? Return(&setting, *value) : E_FAIL;
}

Variant ReadSpatialReference(Agent& agent) {
  const ComPtr<ISpatialReference>& reference = agent.Settings().spatial_reference;
  // No reference is reported as a null variant, not as an object variant that holds a null
  // pointer.
  return reference ? reference : Variant::Null();
}

HRESULT WriteSpatialReference(Agent& agent, const Variant& value) {
  const auto reference = value.Object<ISpatialReference>();
  // An empty or null value clears the reference. A value that is there but is no spatial reference
  // is refused, so a wrong type cannot clear the setting by accident.
  return reference || !value.HasValue() ? Return(&agent.Settings().spatial_reference, reference) : E_INVALIDARG;
}

// GetPropertyNames lists the keys in this order. A new property needs only a row here, as long as
// one of the existing writer forms suits it.
constexpr DirectionsProperty kProperties[] = {
    {u"LengthUnits", [](Agent& agent) -> Variant { return kLengthUnitsKeywords.TextOf(agent.Settings().length_units); },
     [](Agent& agent, const String& text) {
       return WriteKeyword(kLengthUnitsKeywords, text, agent.Settings().length_units);
     },
     [](Agent&) { return GetLengthUnitsKeywords(); }},
    {u"TimeAttribute", [](Agent& agent) -> Variant { return agent.Settings().time_attribute; },
     [](Agent& agent, const String& text) { return Return(&agent.Settings().time_attribute, text); }, nullptr, nullptr,
     [](const NetworkDefinition& network) {
       // Only cost attributes measured in time are offered, so a distance attribute is refused
       // even though the network has it.
       return GetNetworkAttributeNameList(network, AttributeUsage::Cost, UnitKind::Time);
     }},
    {u"Language", [](Agent& agent) -> Variant { return agent.Settings().language; },
     [](Agent& agent, const String& text) { return agent.SetLanguage(text); },
     [](Agent& agent) { return agent.SupportedLanguages(); }},
    {u"StyleName", [](Agent& agent) -> Variant { return agent.Settings().style_name; },
     [](Agent& agent, const String& text) { return agent.SetStyleName(text); },
     [](Agent& agent) { return agent.StyleNames(); }},
    {u"SupportedLanguages", [](Agent& agent) -> Variant { return MakeStringArray(agent.SupportedLanguages()); }},
    {u"AvailableStyleNames", [](Agent& agent) -> Variant { return MakeStringArray(agent.StyleNames()); }},
    {u"OutputType",
     [](Agent& agent) -> Variant { return kDirectionsOutputTypeKeywords.TextOf(agent.Settings().output_type); },
     [](Agent& agent, const String& text) {
       return WriteKeyword(kDirectionsOutputTypeKeywords, text, agent.Settings().output_type);
     },
     [](Agent&) { return kDirectionsOutputTypeKeywords.Texts(); }},
    {.key = u"OutputSpatialReference", .read = ReadSpatialReference, .write_value = WriteSpatialReference},
};

const DirectionsProperty* FindProperty(StringView key) {
  const auto* found = std::ranges::find(kProperties, key, &DirectionsProperty::key);
  return found == std::end(kProperties) ? nullptr : found;
}

/// A name that the network lacks is refused, as Directions refuses it, since every later solve would warn of it.
HRESULT Write(const DirectionsProperty& property, const Variant& value, Agent& agent, const NetworkDefinition& network) {
  if (property.write_value) return property.write_value(agent, value);
  // A read-only property and a value that is not text both end here with success and without a
  // write.
  if (!property.write_text || !value.IsText()) return S_OK;
  if (value.Text().empty()) return E_INVALIDARG;
  // For a service network the name goes to the writer unchecked.
  if (property.offered && network.type != NetworkType::Service)
    RETURN_IF_FAILED(CheckOfferedNames({&value.Text(), 1}, property.offered(network), u"time cost attribute"));
  return property.write_text(agent, value.Text());
}

}  // namespace

HRESULT TQDirectionsAgentPropertiesHelper::Initialize(IUnknown* object) {
  // Both members are dropped first, so a failed call leaves the helper unbound instead of tied to
  // the previous analysis.
  agent_.Reset();
  context_.Reset();
  const auto analysis = As<IAnalysisContext>(object);
  if (!analysis) return E_INVALIDARG;
  // The caller gets E_INVALIDARG whatever the cause was; the original failure survives only in the
  // description.
  if (const HRESULT opened = analysis->OpenContext(&context_); FAILED(opened))
    return Failure(E_INVALIDARG, DescribeFailure(opened));
  agent_ = context_->DirectionsAgent();
  // Without an agent the context is still kept, which lets GetAllowedValues tell this state from a
  // helper that was not initialized.
  return agent_ ? S_OK : S_FALSE;
}

HRESULT TQDirectionsAgentPropertiesHelper::SetProperty(StringView key, const Variant& value) {
  if (!IsBound()) return E_FAIL;
  const DirectionsProperty* property = FindProperty(key);
  if (!property) return S_FALSE;
  // The order matters: a refused value reaches neither the solver nor the listeners, and the
  // change is reported only once the context has been updated.
  RETURN_IF_FAILED(Write(*property, value, *agent_, context_->NetworkElement()->Definition()));
  RETURN_IF_FAILED(context_->Solver()->UpdateContext(*context_));
  return ReportChange(key, value);
}

HRESULT TQDirectionsAgentPropertiesHelper::GetProperty(StringView key, Variant* value) {
  // The result is cleared before the checks, so an unbound helper or an unknown key leaves a null
  // variant, not the caller's old value.
  RETURN_IF_FAILED(Return(value, Variant::Null()));
  if (!IsBound()) return E_FAIL;
  const DirectionsProperty* property = FindProperty(key);
  return property ? Return(value, property->read(*agent_)) : S_FALSE;
}

HRESULT TQDirectionsAgentPropertiesHelper::GetPropertyNames(bool writable, ComPtr<IStringArray>* keys) {
  RETURN_IF_FAILED(Return(keys, nullptr));
  if (!IsBound()) return E_FAIL;
  StringArray names;
  // With `writable` set, SupportedLanguages and AvailableStyleNames drop out, as they have no
  // writer.
  for (const DirectionsProperty& property : kProperties)
    if (!writable || property.write_text || property.write_value) names.emplace_back(property.key);
  return Return(keys, MakeStringArray(names));
}

HRESULT TQDirectionsAgentPropertiesHelper::GetAllowedValues(StringView key, ComPtr<IStringArray>* keywords) {
  RETURN_IF_FAILED(Return(keywords, nullptr));
  // No context or an empty key is E_INVALIDARG; a context without a directions agent is E_FAIL.
  if (!context_ || key.empty()) return E_INVALIDARG;
  if (!IsBound()) return E_FAIL;
  const DirectionsProperty* property = FindProperty(key);
  // S_FALSE covers both an unknown key and a property without a fixed list. TimeAttribute is of
  // the second kind: its names are checked on writing but not listed here.
  return property && property->keywords ? Return(keywords, MakeStringArray(property->keywords(*agent_))) : S_FALSE;
}

}  // namespace trellion
