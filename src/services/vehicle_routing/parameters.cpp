/*
 * Declares the tool's parameters as one compile-time table. Each row gives a name, a title and a
 * type, then chains its default, category and dependencies; parameters shared with other tools
 * come from Create functions and are renamed or retitled to suit this one. The rest of the service
 * reaches the values by position through the Parameter constants, so the table and those constants
 * have to change together.
 */
#include "src/services/vehicle_routing/parameters.h"

#include <iterator>

#include "host/api/directions.h"
#include "src/framework/shared_parameters.h"
#include "src/resources/dissolve_texts.h"
#include "src/resources/layertools_texts.h"
#include "src/resources/netdataset_texts.h"
#include "src/resources/services_texts.h"
#include "src/resources/solve_texts.h"
#include "src/services/vehicle_routing/service_capabilities.h"

namespace trellion::vehicle_routing {
namespace {

// Short names for the five categories that the rows below pass to In(), which keeps a row to one
// line where possible.
constexpr Text kAdvanced = text::kAdvancedAnalysisCategory;
constexpr Text kCustomMode = text::kCustomTravelModeCategory;
constexpr Text kBarriers = text::kBarriersCategory;
constexpr Text kLocations = text::kNetworkLocationsCategory;
constexpr Text kOutput = text::kOutputCategory;

// The position of a row is its parameter's index, so a row put in the middle shifts those after
// it. That is why derived outputs do not all stand together and "overrides" follows some of them.
// A Switch lists its keyword for on before the one for off, then its default:
// "populate_directions" starts as NO_DIRECTIONS. Names matter as well as positions, because the
// where clause depends on "network_dataset" by its text, and renaming that row means changing the
// dependency too. The default of "20 Kilometers" is a text that is later read as a number with a
// unit.
constexpr ParameterRow kRows[] = {
    Required(u"orders", text::kOrders, Type::FeatureSet),
    Required(u"depots", text::kDepots, Type::FeatureSet),
    Required(u"routes", text::kRoutes, Type::RecordSet),
    Optional(u"breaks", text::kBreaks, Type::RecordSet),
    CreateTimeUnitsParameter().AsRequired(),
    CreateDistanceUnitsParameter(/*omit_small_units=*/true).AsRequired(),
    CreateInNetworkDatasetParameter().Named(u"network_dataset").Titled(text::kNetworkDataset),
    Required(u"output_workspace_location", text::kOutputGeodatabaseWorkspace, Type::Workspace).GeodatabaseOnly(),
    Required(u"output_unassigned_stops_name", text::kOutputUnassignedStopsName, Type::String),
    Required(u"output_stops_name", text::kOutputStopsName, Type::String),
    Required(u"output_routes_name", text::kOutputRoutesName, Type::String),
    Required(u"output_directions_name", text::kOutputDirectionsName, Type::String),
    Optional(u"default_date", text::kDefaultDate, Type::Date).In(kAdvanced),
    CreateUTurnPolicyParameter().Named(u"uturn_policy").In(kCustomMode),
    CreateTimeWindowFactorParameter().In(kAdvanced),
    Switch(u"spatially_cluster_routes", text::kSpatiallyClusterRoutes, {u"CLUSTER", u"NO_CLUSTER"}, true).In(kAdvanced),
    Optional(u"route_zones", text::kRouteZones, Type::FeatureSet).In(kAdvanced),
    Optional(u"route_renewals", text::kRouteRenewals, Type::RecordSet).In(kAdvanced),
    Optional(u"order_pairs", text::kOrderPairs, Type::RecordSet).In(kAdvanced),
    CreateExcessTransitFactorParameter().In(kAdvanced),
    Optional(u"point_barriers", text::kPointBarriers, Type::FeatureSet).In(kBarriers),
    Optional(u"line_barriers", text::kLineBarriers, Type::FeatureSet).In(kBarriers),
    Optional(u"polygon_barriers", text::kPolygonBarriers, Type::FeatureSet).In(kBarriers),
    Optional(u"time_attribute", text::kFleetTimeAttribute, Type::String).In(kCustomMode),
    Optional(u"distance_attribute", text::kFleetDistanceAttribute, Type::String).In(kCustomMode),
    CreateHierarchyParameter().Named(u"use_hierarchy_in_analysis").In(kCustomMode),
    CreateRestrictionAttributeNameParameter().Named(u"restrictions").In(kCustomMode),
    CreateAttributeParameterValuesParameter().In(kCustomMode),
    Optional(u"maximum_snap_tolerance", text::kMaximumSnapTolerance, Type::LinearUnit)
        .Default(u"20 Kilometers")
        .In(kLocations),
    Switch(u"exclude_restricted_portions_of_the_network", text::kExcludeRestricted, {u"EXCLUDE", u"INCLUDE"}, true)
        .In(kLocations),
    CreateSearchQueryParameter()
        .Named(u"feature_locator_where_clause")
        .Titled(text::kFeatureLocatorWhereClause)
        .DependsOn({u"network_dataset"})
        .In(kLocations),
    Switch(u"populate_route_lines", text::kPopulateRouteLines, {u"ROUTE_LINES", u"NO_ROUTE_LINES"}, true).In(kOutput),
    Optional(u"route_line_simplification_tolerance", text::kRouteLineTolerance, Type::LinearUnit)
        .Default(u"10 Meters")
        .In(kCustomMode),
    Switch(u"populate_directions", text::kPopulateDirections, {u"DIRECTIONS", u"NO_DIRECTIONS"}, false).In(kOutput),
    Optional(u"directions_language", text::kFleetDirectionsLanguage, Type::String).In(kOutput),
    Optional(u"directions_style_name", text::kFleetDirectionsStyle, Type::String)
        .OneOf({kPrintedStyle, kNavigationStyle, kWalkingStyle})
        .In(kOutput),
    Switch(u"save_output_layer", text::kSaveOutputLayer, {u"SAVE_OUTPUT_LAYER", u"NO_SAVE_OUTPUT_LAYER"}, false)
        .Disabled()
        .In(kOutput),
    CreateServiceCapabilitiesParameter(),
    Switch(u"ignore_invalid_order_locations", text::kIgnoreInvalidOrders, {u"SKIP", u"HALT"}, false).In(kLocations),
    CreateTravelModeParameter(),
    Derived(u"solve_succeeded", text::kOutputSolveSucceeded, Type::Boolean).Default(u"false"),
    Derived(u"out_unassigned_stops", text::kOutputUnassignedStops, Type::Table),
    Derived(u"out_stops", text::kOutputStops, Type::Table),
    Derived(u"out_routes", text::kOutputRoutes, Type::FeatureClass),
    Derived(u"out_directions", text::kOutputDirections, Type::FeatureClass),
    Derived(u"out_network_analysis_layer", text::kNetworkAnalysisLayer, Type::File),
    Switch(u"ignore_network_location_fields", text::kIgnoreLocationFields, {u"IGNORE", u"HONOR"}, false).In(kLocations),
    Choice(u"time_zone_usage_for_time_fields", text::kTimeZoneUsageForTimeFields, kTimeZoneUsageKeywords, u"GEO_LOCAL")
        .In(kAdvanced),
    Optional(u"overrides", text::kOverrides, Type::String).In(kAdvanced),
    Switch(u"save_route_data", text::kSaveRouteData, {u"SAVE_ROUTE_DATA", u"NO_SAVE_ROUTE_DATA"}, false).In(kOutput),
    Derived(u"out_route_data", text::kOutputRouteData, Type::File),
};
// Stops the build when a row is added or removed without a matching change to the Parameter
// constants. It compares the counts only, so two rows that trade places still compile, and their
// order has to be checked by eye against the constants.
static_assert(std::size(kRows) == kParameterCount);

}  // namespace

// The table is a template argument, so its rows are fixed when the program is built. Whatever
// depends on the network or the request, such as the schemas of the input tables, has to be filled
// in afterwards.
ParameterTable ParameterRows() { return Packed<kRows>; }

}  // namespace trellion::vehicle_routing
