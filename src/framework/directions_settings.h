#pragma once

#include "host/api/analysis_layer.h"
#include "host/api/directions.h"
#include "host/api/gp_parameters.h"
#include "host/api/keywords.h"

// The settings of a directions agent as tools show and take them.
namespace trellion {

inline constexpr Keywords<NetworkUnits> kLengthUnitsKeywords =
    UnitKeywords({NetworkUnits::Feet, NetworkUnits::Yards, NetworkUnits::Miles, NetworkUnits::Meters,
                  NetworkUnits::Kilometers, NetworkUnits::NauticalMiles});

inline constexpr Keywords<DirectionsOutputType> kDirectionsOutputTypeKeywords = {
    {u"STANDARD", DirectionsOutputType::Standard},
    {u"COMPLETE", DirectionsOutputType::Complete},
    {u"COMPLETENOEVENTS", DirectionsOutputType::CompleteNoEvents},
    {u"INSTRUCTIONSONLY", DirectionsOutputType::InstructionsOnly},
    {u"SUMMARYONLY", DirectionsOutputType::SummaryOnly},
};

// A code without a keyword gives the empty text.
String LengthUnitsKeyword(NetworkUnits units);
String DirectionsOutputTypeKeyword(DirectionsOutputType type);
StringArray GetLengthUnitsKeywords();

// E_INVALIDARG for the empty text and E_FAIL for an unknown one, which leave the units alone and the type standard.
HRESULT ParseLengthUnitsKeyword(StringView keyword, NetworkUnits* units);
HRESULT ParseDirectionsOutputTypeKeyword(StringView keyword, DirectionsOutputType* type);

/// Settings as keywords and names. An empty one says nothing.
struct DirectionsTexts {
  String length_units = {};
  String time_attribute = {};
  String output_type = {};
  String language = {};
  String style_name = {};
};

/// An agent with a network's defaults, for where there is no analysis yet.
HRESULT CreateStandaloneDirectionsAgent(const NetworkDefinition& network, ComPtr<IDirectionsAgent>* agent);

/// Offers the languages and styles of the context's agent, or without one those of a stand-alone agent, and hands out
/// its settings as the parameters' defaults.
HRESULT SetupDirectionsParameterDomains(INetworkContext* context, const NetworkDefinition& network,
                                        GPParameter& language, GPParameter& style, DirectionsSettings* defaults);

/// E_FAIL for an unknown keyword. A language or a style that the agent does not offer only gets a warning.
HRESULT ApplyDirectionsTexts(const DirectionsTexts& texts, IDirectionsAgent& agent, IGPMessages& messages);

HRESULT GetStreetDirectionsAgent(IAnalysisContext& analysis, ComPtr<IDirectionsAgent>* agent);

/// Empty when the solver has no travel mode.
HRESULT GetTravelModeType(IAnalysisContext& analysis, String* type);

/// The walking style for a walking travel mode, and otherwise the agent's own.
HRESULT ChooseDirectionsStyle(IAnalysisContext& analysis, String* style_name);

/// With `choose_style`, the style is that of `ChooseDirectionsStyle`. `reference` may be null.
HRESULT GetDirectionsAgentSettings(IAnalysisContext& analysis, bool choose_style, DirectionsTexts* texts,
                                   ComPtr<ISpatialReference>* reference = nullptr);

}  // namespace trellion
