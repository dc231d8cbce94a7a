/*
 * Holds the help texts for the tools that work on turn feature classes, as constant rows that the
 * lookup compares by exact name, so a parameter renamed elsewhere loses its text without a compile
 * error. A shared row names no tool and serves where a tool has no row of its own:
 * IncreaseMaximumEdges has its own text for maximum_edges, while a lookup for
 * TurnTableToTurnFeatureClass falls back to the shared one. Since all tables are searched as one
 * list, a shared row here can also answer for tools described in another table.
 */
#include "cli/summaries/summary_rows.h"

namespace trellion::cli {
namespace {

// The tools that make and mend turn feature classes.
constexpr SummaryRow kRows[] = {
    Tool(u"CreateTurnFeatureClass", u"Makes an empty turn feature class, into which banned or slow turns are drawn."),
    Parameter(u"CreateTurnFeatureClass", u"out_location", u"The geodatabase, feature dataset or folder that gets it."),
    Parameter(u"CreateTurnFeatureClass", u"in_network_dataset",
              u"A network in the same place, whose coordinate system the turns take."),
    Parameter(u"CreateTurnFeatureClass", u"in_template_feature_class",
              u"A class whose own fields the turns get as well."),
    Parameter(u"CreateTurnFeatureClass", u"spatial_reference",
              u"The coordinate system of the turns, without a network."),
    Parameter(u"CreateTurnFeatureClass", u"has_z",
              u"Whether the turns have elevations; they must on a network that connects by them."),

    Tool(u"IncreaseMaximumEdges", u"Gives a turn feature class the fields for turns over more streets."),
    Parameter(u"IncreaseMaximumEdges", u"maximum_edges",
              u"How many streets a turn may run along from now on: more than the class takes now, and at most 50."),

    Tool(u"TurnTableToTurnFeatureClass",
         u"Makes a turn feature class from a table of turns given by junction and street numbers."),
    Parameter(u"TurnTableToTurnFeatureClass", u"in_turn_table",
              u"The dBASE table of turns, each a junction and the street that it comes from and goes to."),
    Parameter(u"TurnTableToTurnFeatureClass", u"reference_line_features",
              u"The streets that the numbers count, in a shapefile or a geodatabase; the turns are made beside them."),
    Parameter(u"TurnTableToTurnFeatureClass", u"reference_nodes_table",
              u"A table of the streets' end nodes, which U-turns and streets that touch at both ends need."),

    Tool(u"UpdateByGeometry", u"Points each turn at the streets that it is drawn along, as the streets now lie."),

    Shared(u"in_turn_features", u"The turn feature class to work on."),
    Shared(u"out_feature_class_name", u"The name of the new turn feature class."),
    Shared(u"maximum_edges", u"How many streets a turn may run along: from 2 to 50."),
    Shared(u"out_turn_features", u"The turn feature class, as the tool left it."),
};

}  // namespace

// The rows are a template argument, so they have to stay a constant with static storage.
// AllSummaryRows walks the result by size and index, so a row added above needs no change there.
SummaryTable TurnToolSummaries() { return kPackedSummaries<kRows>; }

}  // namespace trellion::cli
