/*
 * Holds the settings for directions and turns narrated routes into an XML document. Language and
 * style are checked before they are stored, and the narrating is left to Narrate. GenerateDocument
 * first runs Generate, then builds a tree with a Route element per route and a numbered Step per
 * item. Initialize resets the settings, so a caller's choices have to be made after it.
 */
#include "host/analysis/directions/directions_agent.h"

#include <algorithm>

#include "host/analysis/directions/narrator.h"
#include "host/analysis/directions/wording.h"
#include "host/xml/document.h"

namespace trellion {
namespace {

using namespace directions;

void SetFigures(xml::Element& element, double length, double minutes, const DirectionsSettings& settings, bool timed) {
  element.Set(u"length", ToString(length)).Set(u"lengthText", LengthText(length, settings.length_units));
  if (timed) element.Set(u"minutes", ToString(minutes)).Set(u"timeText", DurationText(minutes));
}

void AddStep(xml::Element& route, const DirectionsItem& item, const DirectionsSettings& settings, bool timed) {
  // Read before AddChild raises the count: a route without children yet gives its first step the
  // number 1.
  const String number = ToString(route.children.size() + 1);
  xml::Element& step = route.AddChild(u"Step").Set(u"number", number).Set(u"maneuver", ManeuverName(item.maneuver));
  // An item with a stop ID marks a place and not a stretch of the way, so it gets no length or
  // duration.
  if (!item.stop_id) SetFigures(step, item.length, item.minutes, settings, timed);
  if (item.time && timed) {
    step.Set(u"time", ToIsoText(*item.time));
    if (StyleOf(settings) != Style::Navigation) step.Set(u"clockText", ClockText(*item.time));
  }
  if (item.geometry) {
    const Coordinate& start = item.geometry->Coordinates().points.front();
    step.Set(u"x", ToString(start.x)).Set(u"y", ToString(start.y));
  }

  step.AddChild(u"Text", item.text);
  for (const auto& [type, text] : item.notes) {
    if (type == DirectionsTextType::StreetName) step.Set(u"street", text);
    // Tests a range of enumerators, so a text type placed between TimeWindow and Service would
    // become a note as well.
    if (type >= DirectionsTextType::TimeWindow && type <= DirectionsTextType::Service) step.AddChild(u"Note", text);
  }
  for (const DirectionsEvent& event : item.events) {
    for (const DirectionsText& text : event.texts) step.AddChild(u"Event", text.text);
  }
}

}  // namespace

void DirectionsAgent::Initialize(const NetworkDefinition& network) {
  settings_ = {};
  // A network without directions leaves the default length units in place.
  if (network.directions) settings_.length_units = network.directions->length_units;
}

StringArray DirectionsAgent::StyleNames() const {
  return {String(kPrintedStyle), String(kNavigationStyle), String(kWalkingStyle)};
}

HRESULT DirectionsAgent::SetLanguage(StringView language) {
  // Only the part before the first hyphen or underscore is compared, so "en-US" is accepted as
  // "en". Without either sign the search gives npos and the whole text is compared. The full text
  // is what gets stored.
  if (!ContainsIgnoringCase(SupportedLanguages(), language.substr(0, language.find_first_of(u"-_"))))
    return Failure(E_INVALIDARG, Concat(u"Directions cannot be given in the language \"", language, u"\"."));
  settings_.language = language;
  return S_OK;
}

// Stores the offered spelling and not the caller's, so differences in case end here.
HRESULT DirectionsAgent::SetStyleName(StringView style_name) {
  for (const String& offered : StyleNames())
    if (EqualsIgnoringCase(offered, style_name)) return Return(&settings_.style_name, offered);
  return Failure(E_INVALIDARG, Concat(u"Directions have no style \"", style_name, u"\"."));
}

HRESULT DirectionsAgent::Generate(INetworkContext& context, std::span<const ObjectId> routes, ITrackCancel* cancel,
                                  std::vector<RouteDirections>* directions) {
  return Narrate(context, settings_, routes, cancel, directions);
}

HRESULT DirectionsAgent::GenerateDocument(INetworkContext& context, std::span<const ObjectId> routes,
                                          ITrackCancel* cancel, std::string* xml) {
  std::vector<RouteDirections> all;
  RETURN_IF_FAILED(Generate(context, routes, cancel, &all));

  // A network without a time attribute gives no times, and zeros would mislead.
  const bool timed =
      settings_.report_time && std::ranges::any_of(all, [](const auto& route) { return route.minutes > 0; });
  xml::Element root{u"Directions"};
  // These attributes repeat the settings used, so a reader can tell which units and style the
  // texts follow.
  root.Set(u"language", settings_.language).Set(u"style", settings_.style_name);
  root.Set(u"lengthUnits", kNetworkUnitsKeywords.TextOf(settings_.length_units));
  for (const RouteDirections& route : all) {
    xml::Element& element = root.AddChild(u"Route").Set(u"id", ToString(route.route_id)).Set(u"name", route.name);
    SetFigures(element, route.length, route.minutes, settings_, timed);
    for (const DirectionsItem& item : route.items) AddStep(element, item, settings_, timed);
  }
  return xml::Write(root, xml);
}

}  // namespace trellion
