/*
 * Gives the vehicle routing tool's parameters their positions and ties groups of them to what they
 * feed. The positions index the `GPParameters` list in the tool, its checks and the run. `kInputs`
 * drives the loop that gives empty inputs their schema, and `kOutputs` the loop that warns of
 * tables already there, so a row added to either list joins that loop without other change.
 */
#pragma once

#include <cstdint>
#include <span>

#include "host/api/analysis_classes.h"
#include "src/framework/parameter_table.h"

namespace trellion::vehicle_routing {

// The values count up from 0 and serve as indices, so `kOrders` is 0, `kNetwork` 6 and
// `kParameterCount` 51. An enumerator put in the middle shifts the ones after it, and the list
// from `ParameterRows` has to stay in the same order.
enum Parameter : std::int32_t {
  kOrders,
  kDepots,
  kRoutes,
  kBreaks,
  kTimeUnits,
  kDistanceUnits,
  kNetwork,
  kOutputWorkspace,
  kUnassignedStopsName,
  kStopsName,
  kRoutesName,
  kDirectionsName,
  kDefaultDate,
  kUTurns,
  kTimeWindowFactor,
  kClusterRoutes,
  kRouteZones,
  kRouteRenewals,
  kOrderPairs,
  kExcessTransitFactor,
  kPointBarriers,
  kLineBarriers,
  kPolygonBarriers,
  kTimeAttribute,
  kDistanceAttribute,
  kUseHierarchy,
  kRestrictions,
  kAttributeParameters,
  kSnapTolerance,
  kExcludeRestricted,
  kWhereClauses,
  kPopulateRouteLines,
  kSimplificationTolerance,
  kPopulateDirections,
  kDirectionsLanguage,
  kDirectionsStyle,
  kSaveOutputLayer,
  kServiceCapabilities,
  kIgnoreInvalidOrders,
  kTravelMode,
  kSolveSucceeded,
  kOutUnassignedStops,
  kOutStops,
  kOutRoutes,
  kOutDirections,
  kOutLayer,
  kIgnoreLocationFields,
  kTimeZoneUsage,
  kOverrides,
  kSaveRouteData,
  kOutRouteData,
  kParameterCount,
};

ParameterTable ParameterRows();

/// A parameter whose rows go into a class of the analysis.
struct Input {
  Parameter parameter;
  StringView class_name;
};

inline constexpr Input kInputs[] = {
    {kOrders, analysis_class::kOrders},
    {kDepots, analysis_class::kDepots},
    {kRoutes, analysis_class::kRoutes},
    {kBreaks, analysis_class::kBreaks},
    {kRouteZones, analysis_class::kRouteZones},
    {kRouteRenewals, analysis_class::kRouteRenewals},
    {kOrderPairs, analysis_class::kOrderPairs},
    {kPointBarriers, analysis_class::kPointBarriers},
    {kLineBarriers, analysis_class::kLineBarriers},
    {kPolygonBarriers, analysis_class::kPolygonBarriers},
};

/// A table that the tool makes, and the parameter that names it.
struct Output {
  Parameter parameter;
  Parameter name;
  StringView default_name;
};

inline constexpr Output kOutputs[] = {
    {kOutUnassignedStops, kUnassignedStopsName, u"UnassignedStops"},
    {kOutStops, kStopsName, u"Stops"},
    {kOutRoutes, kRoutesName, u"Routes"},
    {kOutDirections, kDirectionsName, u"Directions"},
};

}  // namespace trellion::vehicle_routing
