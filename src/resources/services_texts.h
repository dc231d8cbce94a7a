/*
 * Holds the wording for fleet routing run as a service: parameter titles, category headings, and
 * the log lines that mark how far a run has come. Every constant pairs a number with its English
 * text. Several outputs have two titles, one for the output itself and one for the name it is to
 * be given.
 */
#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kOrders{4458, u"Orders"};
inline constexpr Text kDepots{4459, u"Depots"};
inline constexpr Text kRoutes{4460, u"Routes"};
inline constexpr Text kBreaks{4461, u"Breaks"};
inline constexpr Text kRouteZones{4462, u"Route Zones"};
inline constexpr Text kRouteRenewals{4463, u"Route Renewals"};
inline constexpr Text kSpatiallyClusterRoutes{4464, u"Spatially Cluster Routes"};
inline constexpr Text kAdvancedAnalysisCategory{4465, u"Advanced Analysis"};
inline constexpr Text kOutputCategory{4468, u"Output"};
inline constexpr Text kNetworkLocationsCategory{4470, u"Network Locations"};
// A heading with the words of kServiceCapabilities; the parameter title has its own number, 4555
// against 4471.
inline constexpr Text kServiceCapabilitiesCategory{4471, u"Service Capabilities"};
inline constexpr Text kOrderPairs{4472, u"Order Pairs"};
inline constexpr Text kPointBarriers{4474, u"Point Barriers"};
inline constexpr Text kLineBarriers{4475, u"Line Barriers"};
inline constexpr Text kPolygonBarriers{4476, u"Polygon Barriers"};
inline constexpr Text kPopulateDirections{4478, u"Populate Directions"};
inline constexpr Text kPopulateRouteLines{4479, u"Populate Route Lines"};
inline constexpr Text kRouteLineTolerance{4480, u"Route Line Simplification Tolerance"};
inline constexpr Text kMaximumSnapTolerance{4485, u"Maximum Snap Tolerance"};
inline constexpr Text kSaveOutputLayer{4486, u"Save Output Network Analysis Layer"};
inline constexpr Text kOutputUnassignedStops{4490, u"Output Unassigned Stops"};
inline constexpr Text kOutputStops{4491, u"Output Stops"};
inline constexpr Text kOutputRoutes{4493, u"Output Routes"};
inline constexpr Text kOutputDirections{4494, u"Output Directions"};
inline constexpr Text kOutputSolveSucceeded{4495, u"Output Solve Succeeded"};
// From here to kOutputDirectionsName the titles ask for a name, where kOutputUnassignedStops,
// kOutputStops, kOutputRoutes and kOutputDirections title the outputs themselves.
inline constexpr Text kOutputUnassignedStopsName{4496, u"Output Unassigned Stops Name"};
inline constexpr Text kOutputStopsName{4497, u"Output Stops Name"};
inline constexpr Text kOutputRoutesName{4498, u"Output Routes Name"};
inline constexpr Text kOutputDirectionsName{4499, u"Output Directions Name"};
inline constexpr Text kFeatureLocatorWhereClause{4500, u"Feature Locator WHERE Clause"};
// The square brackets are part of the text and enclose %1: an argument of Streets gives [Streets].
inline constexpr Text kLogNetworkOpened{4502, u"Network dataset opened [%1]."};
// This and the four lines that follow have no inserts, so they tell that a step is done but not
// how many rows it wrote.
inline constexpr Text kLogSolved{4504, u"VRP Solved."};
// Says orders where the constant and the output's title say stops; a search through a log has to
// use this wording.
inline constexpr Text kLogUnassignedStopsWritten{4505, u"Unassigned orders output populated."};
inline constexpr Text kLogDirectionsWritten{4506, u"Directions output populated."};
inline constexpr Text kLogStopsWritten{4507, u"Stops output populated."};
inline constexpr Text kLogRoutesWritten{4508, u"Routes output populated."};
inline constexpr Text kBarriersCategory{4512, u"Barriers"};
inline constexpr Text kBreakName{4513, u"Break"};
inline constexpr Text kFleetTimeAttribute{4514, u"Time Attribute"};
inline constexpr Text kFleetDistanceAttribute{4515, u"Distance Attribute"};
inline constexpr Text kFleetDirectionsLanguage{4547, u"Directions Language"};
inline constexpr Text kFleetDirectionsStyle{4548, u"Directions Style Name"};
inline constexpr Text kConstraint{4553, u"Constraint"};
inline constexpr Text kConstraintValue{4554, u"Value"};
inline constexpr Text kServiceCapabilities{4555, u"Service Capabilities"};
inline constexpr Text kIgnoreInvalidOrders{4556, u"Ignore Invalid Order Locations"};
inline constexpr Text kCustomTravelModeCategory{4558, u"Custom Travel Mode"};
inline constexpr Text kIgnoreLocationFields{4608, u"Ignore Network Location Fields"};
inline constexpr Text kTimeZoneUsageForTimeFields{4609, u"Time Zone Usage for Time Fields"};
inline constexpr Text kSaveRouteData{4610, u"Save Route Data"};
inline constexpr Text kOutputRouteData{4611, u"Output Route Data"};
// Belongs with the log lines that start at kLogNetworkOpened, and follows the same pattern of
// output and "populated".
inline constexpr Text kLogRouteDataWritten{4612, u"Route data output populated."};

}  // namespace trellion::text
