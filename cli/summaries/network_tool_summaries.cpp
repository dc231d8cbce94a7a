/*
 * Supplies the help texts for the tools that build, copy, template and upgrade networks, and for
 * those that keep turns tied to their streets. The rows are read only while compiling: they are
 * packed into one run of characters plus the places of each text, and a SummaryTable turns a place
 * back into text when a row is indexed. A row is found by tool and parameter name, so renaming
 * either in a tool means renaming it here too. DissolveNetwork has its own row for
 * out_network_dataset, which wins over the shared one at the end.
 */
#include "cli/summaries/summary_rows.h"

namespace trellion::cli {
namespace {

// The tools that make, build and look after networks.
constexpr SummaryRow kRows[] = {
    Tool(u"BuildNetwork", u"Builds a network's graph from its sources, so that it can be analysed after they change."),
    Parameter(u"BuildNetwork", u"in_network_dataset", u"The network to build."),

    Tool(u"CreateNetworkDatasetFromTemplate",
         u"Makes a network from a template that says which sources, costs and restrictions it has."),
    Parameter(u"CreateNetworkDatasetFromTemplate", u"network_dataset_template", u"The XML template of the network."),
    Parameter(u"CreateNetworkDatasetFromTemplate", u"output_feature_dataset",
              u"The feature dataset that holds the template's sources and gets the network."),
    Parameter(u"CreateNetworkDatasetFromTemplate", u"output_network", u"The new network, which still needs a build."),

    Tool(u"CreateTemplateFromNetworkDataset", u"Writes a network's definition out as a template that can be edited."),
    Parameter(u"CreateTemplateFromNetworkDataset", u"network_dataset", u"The network to describe."),
    Parameter(u"CreateTemplateFromNetworkDataset", u"output_network_dataset_template", u"The XML file to write."),

    Tool(u"DissolveNetwork",
         u"Copies a built network with runs of neighbouring streets merged into one, so that it has fewer edges and "
         u"gives the same answers within its tolerances."),
    Parameter(u"DissolveNetwork", u"in_network_dataset", u"The built network to copy."),
    Parameter(u"DissolveNetwork", u"out_workspace_location",
              u"The geodatabase that gets the copy, under the same names, none of which it may hold yet."),
    Parameter(u"DissolveNetwork", u"out_network_dataset", u"The copy, which still needs a build."),

    Tool(u"PopulateAlternateIDFields",
         u"Records in each turn the lasting IDs of its streets, so that the turns can follow the streets when these "
         u"are loaded again."),
    Parameter(u"PopulateAlternateIDFields", u"in_network_dataset", u"The network whose turns get the IDs."),
    Parameter(u"PopulateAlternateIDFields", u"alternate_ID_field_name",
              u"The field of the streets whose IDs stay the same when they are loaded again."),

    Tool(u"UpdateByAlternateIDFields",
         u"Points each turn at its streets again by their lasting IDs, after the streets were loaded anew."),
    Parameter(u"UpdateByAlternateIDFields", u"in_network_dataset", u"The network whose turns are mended."),
    Parameter(u"UpdateByAlternateIDFields", u"alternate_ID_field_name",
              u"The field of the streets that holds their lasting IDs, as the turns recorded them."),

    Tool(u"UpgradeNetwork", u"Brings a network made by an earlier version up to the current form of its definition."),
    Parameter(u"UpgradeNetwork", u"in_network_dataset", u"The network to upgrade."),

    // Each of these tools hands on the network that it worked on.
    Shared(u"out_network_dataset", u"The network, as the tool left it."),
};

}  // namespace

// Returned by value at little cost, since a SummaryTable holds just a span and a pointer into
// kPackedSummaries<kRows>. That table is a constexpr variable at namespace scope, so it lasts as
// long as the program and the view cannot outlive it. Its size comes from std::size(kRows), so a
// new row needs no count changed elsewhere, but each text must be a compile-time constant or the
// packing does not compile.
SummaryTable NetworkToolSummaries() { return kPackedSummaries<kRows>; }

}  // namespace trellion::cli
