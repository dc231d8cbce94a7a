/*
 * Supplies the fallback texts for parameters and keywords that several tools have in common,
 * packed at compile time and read through a SummaryTable. Each row leaves the tool empty, and its
 * topic tells apart rows that name the same parameter: UTurn_policy has one parameter row, one for
 * where its default comes from, and four for its keywords. Since rows are found by name, a
 * parameter that goes by two names needs a row for each, as accumulate_attribute_name and
 * accumulate_attributes do; a change to one text then belongs in the other as well. A keyword may
 * go without a row where its word says enough.
 */
#include "cli/summaries/summary_rows.h"

namespace trellion::cli {
namespace {

// Parameters that mean the same wherever they appear. A tool's own row for one of them wins over these.
constexpr SummaryRow kRows[] = {
    Shared(u"accumulate_attribute_name", u"Cost attributes to add up along each result as well, as Total_ fields."),
    Shared(u"accumulate_attributes", u"Cost attributes to add up along each result as well, as Total_ fields."),
    Shared(u"config_keyword", u"Not used: our geodatabases keep no configuration keywords."),
    Shared(u"exclude_restricted_elements",
           u"Whether locations keep off streets that the layer's restrictions close in both directions."),
    Keyword({}, u"exclude_restricted_elements", u"EXCLUDE", u"a place only on streets that can be travelled"),
    Keyword({}, u"exclude_restricted_elements", u"INCLUDE", u"the nearest street, whether it is closed or not"),
    Shared(u"hierarchy", u"Whether to prefer major roads; searches here are exact, so it changes no answer."),
    Shared(
        u"hierarchy_settings",
        u"The highest ranks of primary and secondary roads, as \"1 2\"; kept with the layer, and used by no search."),
    Shared(u"impedance_attribute", u"The cost attribute that the analysis makes as small as it can."),
    Shared(u"in_network_analysis_layer", u"The analysis layer to work on, by its name or its path."),
    Shared(u"line_shape", u"How the lines of the results are drawn."),
    Keyword({}, u"line_shape", u"STRAIGHT_LINES", u"a straight line between the two ends"),
    Keyword({}, u"line_shape", u"ALONG_NETWORK", u"along the streets travelled"),
    Shared(u"match_type",
           u"Whether a location goes to the nearest street of any source, or to the first source of "
           u"the search criteria that has one within the tolerance."),
    Keyword({}, u"match_type", u"MATCH_TO_CLOSEST", u"the nearest of all sources"),
    Keyword({}, u"match_type", u"PRIORITY", u"the first source, in the order of the search criteria, that has one"),
    Shared(u"network_data_source",
           u"The network to analyse: a network dataset, its layer, or the address of a routing service."),
    Shared(u"output_layer", u"The analysis layer, as the tool left it."),
    Shared(u"output_path_shape", u"How the lines of the results are drawn."),
    Keyword({}, u"output_path_shape", u"STRAIGHT_LINES", u"a straight line between the two ends"),
    Keyword({}, u"output_path_shape", u"TRUE_LINES_WITH_MEASURES",
            u"along the streets, each vertex measured by the cost from the start"),
    Keyword({}, u"output_path_shape", u"TRUE_LINES_WITHOUT_MEASURES", u"along the streets, without measures"),
    Shared(u"overrides", u"Solver settings as JSON, for one run; they change no answer here, and get a warning."),
    Shared(u"restriction_attribute_name", u"The restrictions to obey, such as one-way streets."),
    Shared(u"search_criteria",
           u"Which sources of the network locations may be placed on, and on which of their parts (SHAPE, MIDDLE, "
           u"END or NONE)."),
    Shared(u"search_query", u"For a source, a where clause that picks the features that locations may be placed on."),
    Shared(u"search_tolerance", u"How far from a street a location may lie and still be placed on it."),
    Shared(u"spatial_grid_1", u"Not used: our geodatabases keep no spatial indexes."),
    Shared(u"spatial_grid_2", u"Not used: our geodatabases keep no spatial indexes."),
    Shared(u"spatial_grid_3", u"Not used: our geodatabases keep no spatial indexes."),
    Shared(u"sub_layer", u"The class of the layer to work on, such as Stops or Facilities."),
    Shared(u"time_attribute", u"The cost attribute in units of time that gives travel times."),
    Shared(u"time_of_day",
           u"The time of day of travel; costs here do not vary over the day, so it only dates the results."),
    Shared(u"time_of_day_usage", u"Whether the time of day is when routes start or when they end."),
    Keyword({}, u"time_of_day_usage", u"START_TIME", u"the routes leave at that time"),
    Keyword({}, u"time_of_day_usage", u"END_TIME", u"the routes arrive at that time"),
    Keyword({}, u"time_of_day_usage", u"NOT_USED", u"the routes have no time of day"),
    Shared(u"time_zone", u"Whether the time of day is UTC or the local time of the places."),
    Keyword({}, u"time_zone", u"LOCAL_TIME_AT_LOCATIONS", u"the time of day where each location lies"),
    Shared(u"travel_mode", u"A travel mode of the network, which sets the costs, restrictions and U-turns together."),
    Shared(u"UTurn_policy",
           u"At which junctions a route may turn back the way it came; at a stop it may unless "
           u"its curb approach forbids it."),
    FilledIn({}, u"UTurn_policy", u"the U-turns of the network's default travel mode, or else ALLOW_UTURNS"),
    Keyword({}, u"UTurn_policy", u"ALLOW_UTURNS", u"at any junction"),
    Keyword({}, u"UTurn_policy", u"NO_UTURNS", u"at no junction, not even at a dead end"),
    Keyword({}, u"UTurn_policy", u"ALLOW_DEAD_ENDS_ONLY", u"only at a dead end"),
    Keyword({}, u"UTurn_policy", u"ALLOW_DEAD_ENDS_AND_INTERSECTIONS_ONLY",
            u"at dead ends and where three or more streets meet, not where just two streets join"),
};

}  // namespace

// Packing runs Pack over the rows twice: first with a counter that finds how many characters are
// needed, then with the array of that size, which takes the texts. Row order is kept, so index 2
// gives the row of config_keyword, with topic Parameter, an empty tool, an empty keyword and its
// text. The kRows named here is the one in this file's unnamed namespace, so the tables of other
// families may use the same name and still get packed tables of their own. The result points into
// static data, so callers may keep or copy it freely.
SummaryTable SharedParameterSummaries() { return kPackedSummaries<kRows>; }

}  // namespace trellion::cli
