/*
 * Builds the declarations of parameters that tools put in their own lists, so that a name, a
 * label, a type and a default are written once. The functions return a `ParameterRow` by value and
 * share nothing between calls. A row starts from `Required`, `Optional`, `Derived`, `Choice` or
 * `Switch`, and calls chained on it add a second type, a list, columns or a category. Several
 * choices take their keywords from the solvers' tables, which keeps tools and solver properties to
 * the same words.
 */
#pragma once

#include "src/framework/parameter_rows.h"
#include "src/framework/solver_keywords.h"
#include "src/resources/framework_texts.h"

// The parameters that several tools declare alike. Lists of attributes, travel modes and sources start without
// keywords; a tool fills them in once it knows its network.
namespace trellion {

// Networks and layers

constexpr ParameterRow CreateInNetworkDatasetParameter() {
  return Required(u"in_network_dataset", text::kInputAnalysisNetwork, Type::NetworkDatasetLayer);
}

/// A network, or the URL of a portal.
constexpr ParameterRow CreateNetworkDataSourceParameter() {
  return Required(u"network_data_source", text::kNetworkDataSource, Type::NetworkDatasetLayer).Or(Type::String);
}

constexpr ParameterRow CreateInNetworkAnalysisLayerParameter() {
  return Required(u"in_network_analysis_layer", text::kInputAnalysisLayer, Type::AnalysisLayer);
}

constexpr ParameterRow CreateOutNetworkAnalysisLayerNameParameter() {
  return Required(u"out_network_analysis_layer", text::kOutputLayerName, Type::String);
}

constexpr ParameterRow CreateLayerNameParameter() { return Optional(u"layer_name", text::kLayerName, Type::String); }

constexpr ParameterRow CreateOutputLayerParameter() {
  // The user names this output, whereas the `output_layer` of `CreateDerivedLayerParameter` is
  // derived by the tool. The two share a name, so they are not for the same tool.
  return Required(u"output_layer", text::kOutputLayer, Type::NetworkDatasetLayer).Output();
}

constexpr ParameterRow CreateOutNetworkAnalysisLayerParameter() {
  return Derived(u"out_network_analysis_layer", text::kNetworkAnalysisLayer, Type::AnalysisLayer);
}

/// The layer that an older tool has made or changed.
constexpr ParameterRow CreateDerivedLayerParameter() {
  return Derived(u"output_layer", text::kTrellionLayerOutput, Type::AnalysisLayer);
}

constexpr ParameterRow CreateSearchQueryParameter() {
  return Optional(u"search_query", text::kSearchQuery, Type::ValueTable)
      .Columns({{text::kQuerySourceName}, {text::kQuery}});
}

// How to travel

constexpr ParameterRow CreateTravelModeParameter() { return Optional(u"travel_mode", text::kTravelMode, Type::String); }

constexpr ParameterRow CreateImpedanceAttributeParameter() {
  return Required(u"impedance_attribute", text::kImpedanceAttribute, Type::String);
}

constexpr ParameterRow CreateAccumulateAttributeNameParameter() {
  return Optional(u"accumulate_attribute_name", text::kAccumulators, Type::String).List();
}

constexpr ParameterRow CreateAccumulateAttributesParameter() {
  return Optional(u"accumulate_attributes", text::kAccumulateAttributes, Type::String)
      .List()
      .In(text::kAccumulateAttributesCategory);
}

constexpr ParameterRow CreateRestrictionAttributeNameParameter() {
  return Optional(u"restriction_attribute_name", text::kRestrictions, Type::String).List();
}

constexpr ParameterRow CreateUTurnPolicyParameter() {
  return Choice(u"UTurn_policy", text::kUTurnPolicy,
                {u"ALLOW_UTURNS", u"NO_UTURNS", u"ALLOW_DEAD_ENDS_ONLY", u"ALLOW_DEAD_ENDS_AND_INTERSECTIONS_ONLY"},
                u"ALLOW_UTURNS");
}

constexpr ParameterRow CreateHierarchyParameter() {
  return Switch(u"hierarchy", text::kUseHierarchy, kHierarchyKeywords);
}

constexpr ParameterRow CreateHierarchySettingsParameter() {
  return Optional(u"hierarchy_settings", text::kHierarchyRankSettings, Type::HierarchySettings);
}

constexpr ParameterRow CreateTravelFromToParameter(TravelDirection preset) {
  // The default is given as text, so the preset is looked up in the same table that is offered:
  // `ToFacilities` becomes TRAVEL_TO.
  return Choice(u"travel_from_to", text::kTravelFromOrToFacility, kTravelFromToKeywords,
                kTravelFromToKeywords.TextOf(preset));
}

constexpr ParameterRow CreateTravelDirectionParameter(TravelDirection preset) {
  // The directions are those of `travel_from_to` in other words: here `ToFacilities` becomes
  // TO_FACILITIES. A text of one parameter is no keyword of the other.
  return Choice(u"travel_direction", text::kTravelDirection, kTravelDirectionKeywords,
                kTravelDirectionKeywords.TextOf(preset));
}

/// It takes its rows from `FillAttributeParameterValuesTable`.
constexpr ParameterRow CreateAttributeParameterValuesParameter() {
  return Optional(u"attribute_parameter_values", text::kAttributeParameterValues, Type::RecordSet);
}

// When to travel

constexpr ParameterRow CreateTimeOfDayParameter() {
  return Optional(u"time_of_day", text::kTimeOfDay, Type::Date).In(text::kTimeOfDayCategory);
}

constexpr ParameterRow CreateTimeZoneParameter() {
  return Choice(u"time_zone", text::kTimeZone, {u"UTC", u"LOCAL_TIME_AT_LOCATIONS"}, u"LOCAL_TIME_AT_LOCATIONS")
      .In(text::kTimeOfDayCategory);
}

constexpr ParameterRow CreateTimeOfDayUsageParameter() {
  // NOT_USED, which `kTimeOfDayUsageKeywords` has, is not offered here.
  return Choice(u"time_of_day_usage", text::kTimeOfDayUsage, {u"START_TIME", u"END_TIME"}, u"START_TIME")
      .In(text::kTimeOfDayCategory);
}

// How far to go, and what to draw

constexpr ParameterRow CreateCutoffParameter() { return Optional(u"cutoff", text::kCutoff, Type::Double); }

constexpr ParameterRow CreateCutoffsParameter() { return Optional(u"cutoffs", text::kCutoffs, Type::Double).List(); }

constexpr ParameterRow CreateLineShapeParameter(bool along_network) {
  // Keywords and default change together, since ALONG_NETWORK is not among the keywords for
  // straight lines. With `along_network` there are three keywords and lines follow the network by
  // default; without it there are two, and the default is STRAIGHT_LINES.
  return Choice(u"line_shape", text::kLineShape, along_network ? kLineShapeKeywords : kStraightLineKeywords,
                along_network ? u"ALONG_NETWORK" : u"STRAIGHT_LINES")
      .In(text::kOutputGeometryCategory);
}

// Vehicle routing

constexpr ParameterRow CreateTimeUnitsParameter() {
  return Choice(u"time_units", text::kTimeFieldUnits, kTimeUnitKeywords, u"Minutes");
}

constexpr ParameterRow CreateDistanceUnitsParameter(bool omit_small_units) {
  // The six units that remain when inches, centimeters, millimeters and decimeters are taken from
  // the ten of `kDistanceUnitKeywords`. Miles is in both lists, so it can be the default of
  // either.
  constexpr KeywordList kLargeUnits = {u"Miles", u"Kilometers", u"Feet", u"Yards", u"Meters", u"NauticalMiles"};
  return Choice(u"distance_units", text::kDistanceFieldUnits, omit_small_units ? kLargeUnits : kDistanceUnitKeywords,
                u"Miles");
}

constexpr ParameterRow CreateTimeWindowFactorParameter() {
  // Medium has the weight 1 in `kImportanceKeywords`, between High at 10 and Low at 0.
  return Choice(u"time_window_factor", text::kTimeWindowImportance, kImportanceKeywords, u"Medium");
}

constexpr ParameterRow CreateExcessTransitFactorParameter() {
  return Choice(u"excess_transit_factor", text::kExcessTransitImportance, kImportanceKeywords, u"Medium");
}

}  // namespace trellion
