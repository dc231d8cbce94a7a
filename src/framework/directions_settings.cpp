/*
 * Translates between the settings of a directions agent and the keywords and names that tools show
 * and take. Going out, the analysis's context is opened, its agent fetched and the agent's
 * settings turned into texts. Coming in, such texts are parsed and written into the agent's own
 * settings, where an empty text leaves a setting as it is, so a set of texts may be partial.
 */
#include "src/framework/directions_settings.h"

namespace trellion {
namespace {

constexpr StringView kWalkingModeType = u"WALK";

// `setting` is written only on a match, so an empty or unknown keyword leaves the caller's value
// as it was. The same table serves the lookup and the list of choices in the error text.
template <class T>
HRESULT ParseKeyword(StringView keyword, const Keywords<T>& keywords, T* setting) {
  if (keyword.empty()) return E_INVALIDARG;
  if (const std::optional<T> value = keywords.Find(keyword)) return Return(setting, *value);
  return Failure(E_FAIL, Concat(u"\"", keyword, u"\" is not one of: ", Join(keywords.Texts(), u", "), u"."));
}

}  // namespace

String LengthUnitsKeyword(NetworkUnits units) { return String(kLengthUnitsKeywords.TextOf(units)); }

String DirectionsOutputTypeKeyword(DirectionsOutputType type) {
  return String(kDirectionsOutputTypeKeywords.TextOf(type));
}

StringArray GetLengthUnitsKeywords() { return kLengthUnitsKeywords.Texts(); }

HRESULT ParseLengthUnitsKeyword(StringView keyword, NetworkUnits* units) {
  return ParseKeyword(keyword, kLengthUnitsKeywords, units);
}

HRESULT ParseDirectionsOutputTypeKeyword(StringView keyword, DirectionsOutputType* type) {
  // Written before the lookup, so that a failed parse leaves a defined type behind. The caller's
  // earlier value is therefore lost even on failure.
  RETURN_IF_FAILED(Return(type, DirectionsOutputType::Standard));
  return ParseKeyword(keyword, kDirectionsOutputTypeKeywords, type);
}

HRESULT CreateStandaloneDirectionsAgent(const NetworkDefinition& network, ComPtr<IDirectionsAgent>* agent) {
  RETURN_IF_FAILED(Return(agent, Create<IDirectionsAgent>(clsid::kDirectionsAgent)));
  if (!*agent) return E_UNEXPECTED;
  (*agent)->Initialize(network);
  return S_OK;
}

HRESULT SetupDirectionsParameterDomains(INetworkContext* context, const NetworkDefinition& network,
                                        GPParameter& language, GPParameter& style, DirectionsSettings* defaults) {
  ComPtr<IDirectionsAgent> agent = context ? context->DirectionsAgent() : nullptr;
  // A context that has no agent yet takes the same path as no context at all.
  if (!agent) RETURN_IF_FAILED(CreateStandaloneDirectionsAgent(network, &agent));
  language.domain.keywords = agent->SupportedLanguages();
  style.domain.keywords = agent->StyleNames();
  return Return(defaults, agent->Settings());
}

HRESULT ApplyDirectionsTexts(const DirectionsTexts& texts, IDirectionsAgent& agent, IGPMessages& messages) {
  // This is a reference into the agent, so each assignment below takes effect at once, and units
  // that were set stay set if the output type then fails.
  DirectionsSettings& settings = agent.Settings();
  if (!texts.length_units.empty())
    RETURN_IF_FAILED(ParseLengthUnitsKeyword(texts.length_units, &settings.length_units));
  if (!texts.time_attribute.empty()) settings.time_attribute = texts.time_attribute;
  // Parsed into a local, because the parser resets its target to standard before it looks the
  // keyword up. With an agent set to Complete, an unknown keyword returns here with Complete still
  // in place.
  DirectionsOutputType output_type = settings.output_type;
  if (!texts.output_type.empty()) RETURN_IF_FAILED(ParseDirectionsOutputTypeKeyword(texts.output_type, &output_type));
  settings.output_type = output_type;

  // The warning names the language in the agent's settings first and the refused one second.
  if (!texts.language.empty() && FAILED(agent.SetLanguage(texts.language)))
    messages.AddWarning(message::kLanguageNotOffered, {settings.language, texts.language});
  if (!texts.style_name.empty() && FAILED(agent.SetStyleName(texts.style_name)))
    messages.AddWarning(message::kStyleNotOffered, {settings.style_name, texts.style_name});
  // A refused language or style is only a warning, so its error information must not linger behind
  // the S_OK.
  ClearErrorInfo();
  return S_OK;
}

HRESULT GetStreetDirectionsAgent(IAnalysisContext& analysis, ComPtr<IDirectionsAgent>* agent) {
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(analysis.OpenContext(&context));
  RETURN_IF_FAILED(Return(agent, context->DirectionsAgent()));
  return *agent ? S_OK : E_UNEXPECTED;
}

HRESULT GetTravelModeType(IAnalysisContext& analysis, String* type) {
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(analysis.OpenContext(&context));
  const std::optional<TravelMode> mode = context->Solver()->Settings().travel_mode;
  return Return(type, mode ? mode->type : String());
}

HRESULT ChooseDirectionsStyle(IAnalysisContext& analysis, String* style_name) {
  String type;
  ComPtr<IDirectionsAgent> agent;
  RETURN_IF_FAILED(GetTravelModeType(analysis, &type));
  RETURN_IF_FAILED(GetStreetDirectionsAgent(analysis, &agent));
  const bool walks = EqualsIgnoringCase(type, kWalkingModeType);
  // Both conditions are needed: a mode of type "walk" matches whatever its case, but an agent that
  // does not offer the walking style keeps its own.
  if (walks && ContainsIgnoringCase(agent->StyleNames(), kWalkingStyle)) return Return(style_name, kWalkingStyle);
  return Return(style_name, agent->Settings().style_name);
}

HRESULT GetDirectionsAgentSettings(IAnalysisContext& analysis, bool choose_style, DirectionsTexts* texts,
                                   ComPtr<ISpatialReference>* reference) {
  ComPtr<IDirectionsAgent> agent;
  RETURN_IF_FAILED(GetStreetDirectionsAgent(analysis, &agent));
  const DirectionsSettings& settings = agent->Settings();
  if (reference) *reference = settings.spatial_reference;
  RETURN_IF_FAILED(Return(texts, DirectionsTexts{
                                     .length_units = LengthUnitsKeyword(settings.length_units),
                                     .time_attribute = settings.time_attribute,
                                     .output_type = DirectionsOutputTypeKeyword(settings.output_type),
                                     .language = settings.language,
                                     .style_name = settings.style_name,
                                 }));
  // The agent's own style is already in `texts` and is overwritten here. If the choice fails, the
  // other texts and the reference have been handed out all the same.
  return choose_style ? ChooseDirectionsStyle(analysis, &texts->style_name) : S_OK;
}

}  // namespace trellion
